#include "EncoderTestSupport.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <codecapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int64 Second = 10000000;
constexpr int64 VideoTick = 112;

struct FYuv
{
	uint8 Y, U, V;
};

// Converts a 2 x 2 block of one colour.
FYuv ConvertSolid(uint8 R, uint8 G, uint8 B)
{
	const uint8 Pixels[16] = {B, G, R, 255, B, G, R, 255, B, G, R, 255, B, G, R, 255};
	uint8 Y[4] = {}, U = 0, V = 0;
	FMediaFoundationVideoEncoder::ConvertBGRAToI420(2, 2, Pixels, 8, Y, &U, &V, 2, 1, 1);
	EXPECT_TRUE(Y[0] == Y[1] && Y[1] == Y[2] && Y[2] == Y[3]);
	return FYuv{Y[0], U, V};
}

// The integer formula, written out once more for comparison.
void ReferenceConvert(int32 Width, int32 Height, const uint8* S, uint8* Y, uint8* U, uint8* V)
{
	auto Clamp = [](int32 X) { return uint8(X < 0 ? 0 : (X > 255 ? 255 : X)); };
	for (int32 I = 0; I < Height / 2; ++I)
	{
		for (int32 J = 0; J < Width / 2; ++J)
		{
			int32 SumR = 0, SumG = 0, SumB = 0;
			for (int32 Dy = 0; Dy < 2; ++Dy)
			{
				for (int32 Dx = 0; Dx < 2; ++Dx)
				{
					const uint8* P = S + ((2 * I + Dy) * Width + 2 * J + Dx) * 4;
					Y[(2 * I + Dy) * Width + 2 * J + Dx] = Clamp((54 * P[2] + 183 * P[1] + 18 * P[0]) >> 8);
					SumB += P[0];
					SumG += P[1];
					SumR += P[2];
				}
			}
			const int32 R = SumR >> 2, G = SumG >> 2, B = SumB >> 2;
			U[I * ((Width + 1) / 2) + J] = Clamp(((127 * B - 97 * G - 29 * R) >> 8) + 128);
			V[I * ((Width + 1) / 2) + J] = Clamp(((127 * R - 115 * G - 11 * B) >> 8) + 128);
		}
	}
}

UINT32 GetU32(IMFAttributes* A, REFGUID Key)
{
	UINT32 Value = 0xDEADBEEF;
	A->GetUINT32(Key, &Value);
	return Value;
}
} // namespace

TEST(MediaFoundationVideoEncoderConversion, SolidColoursGiveTheirFullRangeYuv)
{
	struct FCase
	{
		uint8 R, G, B;
		uint8 Y, U, V;
	};
	const FCase Cases[] = {
		{255, 255, 255, 254, 128, 128},
		{0, 0, 0, 0, 128, 128},
		{255, 0, 0, 53, 99, 254},
		{0, 255, 0, 182, 31, 13},
		{0, 0, 255, 17, 254, 117},
		{128, 128, 128, 127, 128, 128},
	};
	for (const FCase& Case : Cases)
	{
		const FYuv Out = ConvertSolid(Case.R, Case.G, Case.B);
		EXPECT_EQ(Out.Y, Case.Y) << int(Case.R) << "," << int(Case.G) << "," << int(Case.B);
		EXPECT_EQ(Out.U, Case.U) << int(Case.R) << "," << int(Case.G) << "," << int(Case.B);
		EXPECT_EQ(Out.V, Case.V) << int(Case.R) << "," << int(Case.G) << "," << int(Case.B);
	}
}

TEST(MediaFoundationVideoEncoderConversion, AlternatingColumnsAndOddEdges)
{
	// Black and white columns, 3 x 3: the odd last row and column stay as they were.
	uint8 Pixels[3 * 3 * 4];
	for (int32 Y = 0; Y < 3; ++Y)
		for (int32 X = 0; X < 3; ++X)
			for (int32 C = 0; C < 4; ++C) Pixels[(Y * 3 + X) * 4 + C] = (X % 2) ? 255 : 0;
	uint8 Luma[9];
	std::memset(Luma, 7, sizeof(Luma));
	uint8 U[4] = {7, 7, 7, 7}, V[4] = {7, 7, 7, 7};
	FMediaFoundationVideoEncoder::ConvertBGRAToI420(3, 3, Pixels, 12, Luma, U, V, 3, 2, 2);
	EXPECT_EQ(Luma[0], 0);
	EXPECT_EQ(Luma[1], 254);
	EXPECT_EQ(Luma[3], 0);
	EXPECT_EQ(Luma[4], 254);
	EXPECT_EQ(Luma[2], 7);
	EXPECT_EQ(Luma[6], 7);
	EXPECT_EQ(Luma[8], 7);
	EXPECT_EQ(U[0], 128);
	EXPECT_EQ(V[0], 128);
	EXPECT_EQ(U[1], 7);
}

TEST(MediaFoundationVideoEncoderConversion, MatchesTheIntegerFormulaOnAnyPicture)
{
	const int32 Width = 66, Height = 38;
	std::mt19937 Random(7);
	TArray<uint8> Source;
	Source.SetNumUninitialized(Width * Height * 4);
	for (uint8& B : Source) B = uint8(Random());
	TArray<uint8> Expected, Actual;
	Expected.SetNumZeroed(Width * Height * 3 / 2);
	Actual.SetNumZeroed(Width * Height * 3 / 2);
	uint8* E = Expected.GetData();
	uint8* A = Actual.GetData();
	ReferenceConvert(Width, Height, Source.GetData(), E, E + Width * Height, E + Width * Height * 5 / 4);
	FMediaFoundationVideoEncoder::ConvertBGRAToI420(Width, Height, Source.GetData(), Width * 4, A, A + Width * Height,
		A + Width * Height * 5 / 4, Width, Width / 2, Width / 2);
	EXPECT_EQ(std::memcmp(E, A, size_t(Expected.Num())), 0);
}

TEST(MediaFoundationVideoEncoderConversion, MatchesTheFormulaAtAnySizeAndStride)
{
	// Sizes around the vector widths, odd and even, with strides that leave every row unaligned; the odd last
	// row and column and the padding after each row must stay as they were.
	struct FCase
	{
		int32 Width, Height, SourcePad, PadY, PadUV;
	};
	const FCase Cases[] = {
		{1, 1, 0, 0, 0}, {2, 2, 0, 0, 0}, {3, 5, 3, 1, 1}, {31, 3, 1, 3, 2}, {32, 2, 0, 0, 0}, {33, 4, 5, 7, 3},
		{63, 7, 2, 1, 5}, {64, 6, 9, 0, 1}, {65, 9, 1, 2, 0}, {97, 5, 13, 5, 7}, {130, 4, 7, 3, 1}, {257, 3, 4, 1, 2},
	};
	auto Clamp = [](int32 X) { return uint8(X < 0 ? 0 : (X > 255 ? 255 : X)); };
	std::mt19937 Random(42);
	for (const FCase& C : Cases)
	{
		const int32 SourceStride = C.Width * 4 + C.SourcePad;
		const int32 StrideY = C.Width + C.PadY, StrideUV = (C.Width + 1) / 2 + C.PadUV;
		const int32 ChromaRows = (C.Height + 1) / 2;
		// One byte in front so that rows start at odd addresses.
		std::vector<uint8> Source(size_t(SourceStride) * C.Height + 1);
		for (uint8& B : Source) B = uint8(Random());
		const uint8* S = Source.data() + 1;
		std::vector<uint8> Expected(size_t(StrideY) * C.Height + 2 * size_t(StrideUV) * ChromaRows + 1);
		for (uint8& B : Expected) B = uint8(Random());
		std::vector<uint8> Actual = Expected;
		uint8* E = Expected.data() + 1;
		for (int32 I = 0; I < C.Height / 2; ++I)
		{
			for (int32 J = 0; J < C.Width / 2; ++J)
			{
				int32 SumR = 0, SumG = 0, SumB = 0;
				for (int32 Dy = 0; Dy < 2; ++Dy)
				{
					for (int32 Dx = 0; Dx < 2; ++Dx)
					{
						const uint8* P = S + (2 * I + Dy) * SourceStride + (2 * J + Dx) * 4;
						E[(2 * I + Dy) * StrideY + 2 * J + Dx] = Clamp((54 * P[2] + 183 * P[1] + 18 * P[0]) >> 8);
						SumB += P[0];
						SumG += P[1];
						SumR += P[2];
					}
				}
				const int32 R = SumR >> 2, G = SumG >> 2, B = SumB >> 2;
				E[StrideY * C.Height + I * StrideUV + J] = Clamp(((127 * B - 97 * G - 29 * R) >> 8) + 128);
				E[StrideY * C.Height + StrideUV * ChromaRows + I * StrideUV + J] = Clamp(((127 * R - 115 * G - 11 * B) >> 8) + 128);
			}
		}
		uint8* A = Actual.data() + 1;
		FMediaFoundationVideoEncoder::ConvertBGRAToI420(C.Width, C.Height, S, SourceStride, A, A + StrideY * C.Height,
			A + StrideY * C.Height + StrideUV * ChromaRows, StrideY, StrideUV, StrideUV);
		const size_t Mismatch = size_t(std::mismatch(Expected.begin(), Expected.end(), Actual.begin()).first - Expected.begin());
		EXPECT_EQ(Mismatch, Expected.size()) << C.Width << " x " << C.Height << ": first difference at byte " << Mismatch;
	}
}

TEST(MediaFoundationVideoEncoderAudio, FloatSamplesBecomeSixteenBit)
{
	const float Samples[] = {1.5f, -2.f, 0.5f, NAN, -1.f, 0.f};
	Audio::TSampleBuffer<float> Float(Samples, 6, 2, 48000);
	Audio::TSampleBuffer<int16> Int16;
	Int16 = Float;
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
		EXPECT_TRUE(FTestAccess::Open(*E));
		FTestAccess::Prepare(*E);
		return E;
	}
	void Close(FMediaFoundationVideoEncoder& E)
	{
		FTestAccess::Finalize(E);
		FTestAccess::Release(E);
	}
};

TEST_F(MediaFoundationVideoEncoder, ProfileAndRateControlReachTheSinkWriter)
{
	struct FCase
	{
		uint8 Profile;
		ERuntimeEncoderRCMode Mode;
		UINT32 ExpectedProfile;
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
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonRateControlMode), bQuality ? 3u : 0u);
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonQuality), bQuality ? 65u : 0xDEADBEEFu);
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonMeanBitRate), 3000000u);
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVEncCommonQualityVsSpeed), 10u);
		EXPECT_EQ(GetU32(Parameters, CODECAPI_AVLowLatencyMode), Settings.WIN_bUseLowLatencyEncoding ? 1u : 0u);
		UINT32 Count = 0;
		Parameters->GetCount(&Count);
		EXPECT_EQ(Count, bQuality ? 5u : 4u);
		Target->Release();
		Input->Release();
		Parameters->Release();

		const std::string Encoder = FMFSinkWriterTestHooks::GetLastEncoderSettings(0);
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
		EXPECT_EQ(GetU32(Target, MF_MT_AUDIO_AVG_BYTES_PER_SECOND), 24000u);
		EXPECT_EQ(GetU32(Target, MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION), 0x29u);
		EXPECT_EQ(GetU32(Input, MF_MT_AUDIO_BLOCK_ALIGNMENT), 0xDEADBEEFu);
		Target->Release();
		Input->Release();

		for (int32 I = 0; I < 30; ++I)
		{
			ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 0, I)));
			ASSERT_TRUE(FTestAccess::WriteAudio(*E, MakePacket(Rate / 30, 2, Rate, 0)));
		}
		Close(*E);
		const FMp4File File = ReadMp4(ToStd(Folder + Name));
		ASSERT_EQ(File.Streams.size(), 2u);
		EXPECT_EQ(File.Streams[0].Type, "audio");
		EXPECT_EQ(File.Streams[0].SampleRate, Rate);
		EXPECT_EQ(File.Streams[0].Channels, 2);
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
		EXPECT_EQ(FMediaFoundationVideoEncoderTestAccess::VideoSampleTime(*E), I * 333333);
		ASSERT_TRUE(FTestAccess::WriteVideo(*E, MakeFrame(320, 180, 999999999, I)));
	}
	for (int32 I = 0; I < 3; ++I)
	{
		EXPECT_EQ(FMediaFoundationVideoEncoderTestAccess::AudioSampleTime(*E), I * 213333);
		ASSERT_TRUE(FTestAccess::WriteAudio(*E, MakePacket(1024, 2, 48000, 5 * Second)));
	}
	// A failed write leaves the audio time where it was.
	FMFSinkWriterTestHooks::FailWriteSampleAfter(MFMediaType_Audio, 0);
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
	EXPECT_NEAR(double(File.Streams[0].Span), double(Second), 1024.0 / 48000 * Second + 1);
}

TEST_F(MediaFoundationVideoEncoder, ReopeningStartsFromScratchAndStaysBalanced)
{
	auto E = Open(TEXT("first.mp4"), true, false);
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
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	FMFSinkWriterTestHooks::Reset();
	EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), 0);
}
