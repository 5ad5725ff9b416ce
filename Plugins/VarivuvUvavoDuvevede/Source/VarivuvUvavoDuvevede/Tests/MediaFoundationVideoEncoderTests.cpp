/*
 * Drives the encoder on the test's own thread through configure, open, prepare, write, finalize
 * and release, and checks the outcome at three levels. Test hooks show the attributes handed to
 * the sink writer, access helpers show the running sample times, and ReadMp4 shows what reached
 * the file. A file is read only after Close has finalized it. Times are in 100 ns units, and
 * injected failures are global state that a test must undo.
 */
#include "EncoderTestSupport.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <codecapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
// One second in 100 ns units, so a frame at 30 per second lasts 333333.
constexpr int64 Second = 10000000;
constexpr int64 VideoTick = 112;

UINT32 GetU32(IMFAttributes* A, REFGUID Key)
{
	// Stays in place when the key is absent, because the call's result is ignored. Tests compare
	// against 0xDEADBEEF to assert that an attribute was not set.
	UINT32 Value = 0xDEADBEEF;
	A->GetUINT32(Key, &Value);
	return Value;
}
} // namespace

TEST(MediaFoundationVideoEncoderAudio, FloatSamplesBecomeSixteenBit)
{
	const float Samples[] = {1.5f, -2.f, 0.5f, NAN, -1.f, 0.f};
	Audio::TSampleBuffer<float> Float(Samples, 6, 2, 48000);
	Audio::TSampleBuffer<int16> Int16;
	Int16 = Float;
	// Values are clamped to -1..1, scaled by 32767 and truncated: 0.5 gives 16383.5 and so 16383,
	// and -2 gives -32767, not -32768. NaN is expected to land on the upper limit.
	const int16 Expected[] = {32767, -32767, 16383, 32767, -32767, 0};
	ASSERT_EQ(Int16.GetNumSamples(), 6);
	for (int32 I = 0; I < 6; ++I) EXPECT_EQ(Int16.GetData()[I], Expected[I]) << I;
}

class MediaFoundationVideoEncoder : public FEncoderTest
{
protected:
	// An encoder whose writer the test drives on its own thread.
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Open(const FString& Name, bool bFrameRateIndependent,
		bool bAudio, const FRuntimeEncoderSettings& Settings = FRuntimeEncoderSettings(), int32 Rate = 48000)
	{
		TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> E = MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>();
		FTestAccess::Configure(*E, 320, 180, 30, bFrameRateIndependent, bAudio, Rate, Folder + Name, Settings);
		// A non-fatal check, since a fatal one cannot be used in a function that returns a value.
		// The caller gets the encoder even if opening failed.
		EXPECT_TRUE(FTestAccess::Open(*E));
		FTestAccess::Prepare(*E);
		return E;
	}
	void Close(FMediaFoundationVideoEncoder& E)
	{
		// Finalizing has to come before the release, while the writer still exists to complete the
		// file.
		FTestAccess::Finalize(E);
		FTestAccess::Release(E);
	}
};

TEST_F(MediaFoundationVideoEncoder, ProfileAndRateControlReachTheSinkWriter)
{
	struct FCase
	{
		// Kept as a raw number so that a case can hold a value outside the enum, such as 9, which
		// is expected to fall back to Main (77).
		uint8 Profile;
		ERuntimeEncoderRCMode Mode;
		UINT32 ExpectedProfile;
		// The profile read back from the file can differ from the one requested: 578 is 66 plus
		// FFmpeg's constrained flag, 512.
		int FileProfile;
	};
	const FCase Cases[] = {
		{uint8(ERuntimeEncoderProfile::Profile_Baseline), ERuntimeEncoderRCMode::RC_Bitrate, 66, 578 /* constrained baseline */},
		{uint8(ERuntimeEncoderProfile::Profile_Main), ERuntimeEncoderRCMode::RC_Quality, 77, 77},
		{uint8(ERuntimeEncoderProfile::Profile_High), ERuntimeEncoderRCMode::RC_Quality, 100, 100},
		{9, ERuntimeEncoderRCMode::RC_Bitrate, 77, 77},
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		FRuntimeEncoderSettings Settings;
		Settings.Profile = ERuntimeEncoderProfile(Case.Profile);
		Settings.RCMode = Case.Mode;
		Settings.VideoBitrate = 3000000;
		Settings.TargetQuality = 65;
		Settings.WIN_QualityVsSpeed = 10;
		// Low latency is on for cases 0 and 2 and off for 1 and 3. This must be read before Index
		// is incremented for the file name.
		Settings.WIN_bUseLowLatencyEncoding = Index % 2 == 0;
		Settings.KEYFRAME_INTERVAL = 12;
		const FString Name = FString::Printf(TEXT("profile_%d.mp4"), Index++);
		auto E = Open(Name, false, false, Settings);

		IMFAttributes* WriterAttributes = nullptr;
		ASSERT_EQ(FMFSinkWriterTestHooks::GetLastWriterAttributes(&WriterAttributes), S_OK);
		EXPECT_EQ(GetU32(WriterAttributes, MF_SINK_WRITER_DISABLE_THROTTLING), 1u);
		EXPECT_EQ(GetU32(WriterAttributes, MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS), 1u);
		EXPECT_EQ(GetU32(WriterAttributes, MF_READWRITE_DISABLE_CONVERTERS), 0u);
		WriterAttributes->Release();

		IMFMediaType* Target = nullptr;
		IMFMediaType* Input = nullptr;
		IMFAttributes* Parameters = nullptr;
		// Without audio the video is stream 0. The three returned objects are references that the
		// test releases below.
		ASSERT_EQ(FMFSinkWriterTestHooks::GetLastStreamTypes(0, &Target, &Input, &Parameters), S_OK);
		EXPECT_EQ(GetU32(Target, MF_MT_MPEG2_PROFILE), Case.ExpectedProfile);
		EXPECT_EQ(GetU32(Target, MF_MT_AVG_BITRATE), 3000000u);
		EXPECT_EQ(GetU32(Target, MF_MT_MAX_KEYFRAME_SPACING), 12u);
		EXPECT_EQ(GetU32(Target, MF_MT_INTERLACE_MODE), 2u);
		UINT32 Num = 0, Den = 0;
		MFGetAttributeRatio(Target, MF_MT_FRAME_RATE, &Num, &Den);
		EXPECT_EQ(Num, 30u);
		EXPECT_EQ(Den, 1u);
		GUID Subtype;
		Input->GetGUID(MF_MT_SUBTYPE, &Subtype);
		EXPECT_EQ(Subtype, MFVideoFormat_IYUV);
		const bool bQuality = Case.Mode == ERuntimeEncoderRCMode::RC_Quality;
		// In the codec API, 3 is quality-based rate control and 0 is constant bitrate.
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonRateControlMode), bQuality ? 3u : 0u);
		// In bitrate mode the quality must be absent altogether, so the helper's marker value is
		// expected. The mean bitrate is set in both modes.
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonQuality), bQuality ? 65u : 0xDEADBEEFu);
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonMeanBitRate), 3000000u);
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonQualityVsSpeed), 10u);
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVLowLatencyMode), Settings.WIN_bUseLowLatencyEncoding ? 1u : 0u);
		UINT32 Count = 0;
		Parameters->GetCount(&Count);
		// Mode, bitrate, speed and latency make four, and quality adds a fifth. The total catches
		// any parameter not checked above.
		EXPECT_EQ(Count, bQuality ? 5u : 4u);
		Target->Release();
		Input->Release();
		Parameters->Release();

		const std::string Encoder = FMFSinkWriterTestHooks::GetLastEncoderSettings(0);
		// The chosen mode must also reach the encoder itself: quality 65 becomes a crf value even
		// though a bitrate was configured too.
		EXPECT_NE(Encoder.find(bQuality ? "crf=24.35" : "rc=cbr bitrate=3000000"), std::string::npos) << Encoder;
		EXPECT_NE(Encoder.find("preset=ultrafast"), std::string::npos) << Encoder;

		for (int32 I = 0; I < 5; ++I) ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, I * 333333, I)));
		Close(*E);
		const FMp4File File = ReadMp4(ToStd(Folder + Name));
		ASSERT_EQ(File.Streams.size(), 1u);
		EXPECT_EQ(File.Streams[0].Profile, Case.FileProfile);
		EXPECT_EQ(File.Streams[0].Packets, 5);
	}
}

TEST_F(MediaFoundationVideoEncoder, AudioIsStreamZeroAtTheDeviceRate)
{
	for (int32 Rate : {44100, 48000})
	{
		const FString Name = FString::Printf(TEXT("audio_%d.mp4"), Rate);
		auto E = Open(Name, true, true, FRuntimeEncoderSettings(), Rate);
		IMFMediaType* Target = nullptr;
		IMFMediaType* Input = nullptr;
		ASSERT_EQ(FMFSinkWriterTestHooks::GetLastStreamTypes(0, &Target, &Input, nullptr), S_OK);
		GUID Subtype;
		Target->GetGUID(MF_MT_SUBTYPE, &Subtype);
		EXPECT_EQ(Subtype, MFAudioFormat_AAC);
		EXPECT_EQ(GetU32(Target, MF_MT_AUDIO_SAMPLES_PER_SECOND), UINT32(Rate));
		// 24000 bytes per second is 192 kbit/s, the same at both sample rates.
		EXPECT_EQ(GetU32(Target, MF_MT_AUDIO_AVG_BYTES_PER_SECOND), 24000u);
		EXPECT_EQ(GetU32(Target, MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION), 0x29u);
		// The marker value means the input type carries no block alignment.
		EXPECT_EQ(GetU32(Input, MF_MT_AUDIO_BLOCK_ALIGNMENT), 0xDEADBEEFu);
		Target->Release();
		Input->Release();

		for (int32 I = 0; I < 30; ++I)
		{
			ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 0, I)));
			// A thirtieth of a second at either rate, 1470 or 1600 samples per channel, so thirty
			// packets make exactly one second.
			ASSERT_TRUE(FTestAccess::WriteAudio(*E, MakePacket(Rate / 30, 2, Rate, 0)));
		}
		Close(*E);
		const FMp4File File = ReadMp4(ToStd(Folder + Name));
		ASSERT_EQ(File.Streams.size(), 2u);
		EXPECT_EQ(File.Streams[0].Type, "audio");
		EXPECT_EQ(File.Streams[0].SampleRate, Rate);
		EXPECT_EQ(File.Streams[0].Channels, 2);
		// Allows one AAC frame of 1024 samples either way, since the encoder works in whole
		// frames: about 213333 units at 48000 Hz.
		EXPECT_NEAR(double(File.Streams[0].Span), double(Second), 1024.0 / Rate * Second + 1);
		EXPECT_EQ(File.Streams[1].Type, "video");
		EXPECT_NEAR(double(File.Streams[1].Span), double(Second), 2 * VideoTick);
	}
}

TEST_F(MediaFoundationVideoEncoder, FrameRateIndependentTimesAdvanceByFrameAndPacket)
{
	auto E = Open(TEXT("counted.mp4"), true, true);
	for (int32 I = 0; I < 3; ++I)
	{
		// The time advances by the frame duration alone. The frame's own stamp, 999999999, must
		// have no influence.
		EXPECT_EQ(FMediaFoundationVideoEncoderTestAccess::VideoSampleTime(*E), I * 333333);
		ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 999999999, I)));
	}
	for (int32 I = 0; I < 3; ++I)
	{
		// 1024 samples at 48000 Hz last 213333.3 units, truncated for each packet, so the third
		// packet starts at 426666. The packet's own time of five seconds is ignored.
		EXPECT_EQ(FMediaFoundationVideoEncoderTestAccess::AudioSampleTime(*E), I * 213333);
		ASSERT_TRUE(FTestAccess::WriteAudio(*E, MakePacket(1024, 2, 48000, 5 * Second)));
	}
	// A failed write leaves the audio time where it was.
	FMFSinkWriterTestHooks::FailWriteSampleAfter(MFMediaType_Audio, 0);
	// With a count of 0, the very next audio write fails.
	EXPECT_FALSE(FTestAccess::WriteAudio(*E, MakePacket(1024, 2, 48000, 0)));
	EXPECT_EQ(FMediaFoundationVideoEncoderTestAccess::AudioSampleTime(*E), 3 * 213333);
	FMFSinkWriterTestHooks::Reset();
	FTestAccess::Release(*E);
}

TEST_F(MediaFoundationVideoEncoder, TimestampModeTakesDurationsFromTheCaptureTimes)
{
	// Without B-frames the container's durations follow the frames one to one.
	FRuntimeEncoderSettings LowLatency;
	LowLatency.WIN_bUseLowLatencyEncoding = true;
	auto E = Open(TEXT("stamped.mp4"), false, false, LowLatency);
	// The steps are 333333, 333333, 333334 and 500000. The last frame repeats 500000, so the
	// stream ends at 2000000.
	const int64 Times[] = {0, 333333, 666666, 1000000, 1500000};
	for (int32 I = 0; I < 5; ++I) ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, Times[I], I)));
	Close(*E);
	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("stamped.mp4")));
	ASSERT_EQ(File.Streams.size(), 1u);
	const FMp4Stream& Video = File.Streams[0];
	ASSERT_EQ(Video.Packets, 5);
	for (int32 I = 0; I < 5; ++I) EXPECT_NEAR(Video.Times[I], Times[I], VideoTick) << I;
	// Each frame lasts until the next one; the last as long as the step before it.
	EXPECT_NEAR(Video.Span, 2000000, 2 * VideoTick);
}

TEST_F(MediaFoundationVideoEncoder, PacketsOfOtherLayoutsAreConvertedToStereoAtTheStreamRate)
{
	// The stream stays at the default 48000 Hz stereo, so each mono packet must grow from 1470 to
	// 1600 samples while the six-channel ones are only mixed down.
	auto E = Open(TEXT("converted.mp4"), true, true);
	for (int32 I = 0; I < 30; ++I)
	{
		ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 0, I)));
		// Mono at 44100 Hz and six channels at 48000 Hz, each a thirtieth of a second.
		ASSERT_TRUE(FTestAccess::WriteAudio(*E, I % 2 ? MakePacket(1470, 1, 44100, 0) : MakePacket(1600, 6, 48000, 0)));
	}
	Close(*E);
	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("converted.mp4")));
	ASSERT_EQ(File.Streams.size(), 2u);
	EXPECT_EQ(File.Streams[0].Channels, 2);
	EXPECT_EQ(File.Streams[0].SampleRate, 48000);
	// Without resampling, the fifteen mono packets would leave the track about 406250 units short,
	// well outside this tolerance.
	EXPECT_NEAR(double(File.Streams[0].Span), double(Second), 1024.0 / 48000 * Second + 1);
}

TEST_F(MediaFoundationVideoEncoder, PacketsAtRatesNoDeviceRunsAtAreLeftOut)
{
	auto E = Open(TEXT("odd_rates.mp4"), true, true);
	for (int32 I = 0; I < 30; ++I)
	{
		ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 0, I)));
		ASSERT_TRUE(FTestAccess::WriteAudio(*E, MakePacket(1600, 2, 48000, 0)));
		// 4096 samples at 7 Hz would be ten minutes of sound; 1 MHz is no audio device's rate either.
		ASSERT_TRUE(FTestAccess::WriteAudio(*E, I % 2 ? MakePacket(4096, 8, 7, 0) : MakePacket(4096, 2, 1000000, 0)));
	}
	Close(*E);
	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("odd_rates.mp4")));
	ASSERT_EQ(File.Streams.size(), 2u);
	// Either odd rate would show here: even the fifteen 1 MHz packets would add 614400 units, more
	// than the tolerance.
	EXPECT_NEAR(double(File.Streams[0].Span), double(Second), 1024.0 / 48000 * Second + 1);
}

TEST_F(MediaFoundationVideoEncoder, ReopeningStartsFromScratchAndStaysBalanced)
{
	auto E = Open(TEXT("first.mp4"), true, false);
	// Counts start-ups not yet matched by a shutdown, so an open encoder holds one.
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 1);
	ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 0, 0)));
	Close(*E);
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	// A second close finds nothing to release and shuts nothing down.
	FTestAccess::Release(*E);
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	EXPECT_FALSE(FMediaFoundationVideoEncoderTestAccess::HoldsMediaObjects(*E));

	FTestAccess::Configure(*E, 320, 180, 30, true, false, 48000, Folder + TEXT("second.mp4"));
	ASSERT_TRUE(FTestAccess::Open(*E));
	// The first recording wrote a frame, so a time carried over would read 333333 here.
	EXPECT_EQ(FMediaFoundationVideoEncoderTestAccess::VideoSampleTime(*E), 0);
	FTestAccess::Prepare(*E);
	ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 0, 0)));
	Close(*E);
	EXPECT_EQ(ReadMp4(ToStd(Folder + TEXT("second.mp4"))).Streams.size(), 1u);

	// A failed start-up is not shut down.
	FMediaFoundationTestHooks::SetStartupFails(true);
	FTestAccess::Configure(*E, 320, 180, 30, true, false, 48000, Folder + TEXT("third.mp4"));
	EXPECT_FALSE(FTestAccess::Open(*E));
	FTestAccess::Release(*E);
	FMediaFoundationTestHooks::SetStartupFails(false);
	// A shutdown after the failed start would have taken the balance to -1.
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	FMFSinkWriterTestHooks::Reset();
	// The encoder is still in scope, so this shows that releasing it is enough, without destroying
	// it.
	EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), 0);
}
