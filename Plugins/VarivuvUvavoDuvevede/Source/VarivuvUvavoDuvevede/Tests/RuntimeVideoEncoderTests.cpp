#include "EncoderTestSupport.h"
#include "EncoderFactory.h"
#include "RecordingReadBack.h"
#include "VarivuvUvavoDuvevede.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"

#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
constexpr int64 Second = 10000000;
constexpr int32 W = 320;
constexpr int32 H = 180;
// One 90 kHz tick of the container's video time base, in 100 ns.
constexpr int64 VideoTick = 112;

struct FPumpOptions
{
	int32 Frames = 30;
	int32 Fps = 30;
	int64 Start = 0;
	bool bAudio = false;
	int32 AudioRate = 48000;
	int32 AudioChannels = 2;
	int32 FrameWidth = W;
	int32 FrameHeight = H;
	// Extra 100-ns offset per frame index, for uneven capture times.
	int64 Jitter = 0;
};

// Pushes frames and audio packets in capture order, as the recorder's pump does; returns the packets pushed.
int32 Pump(IRuntimeVideoEncoder& Encoder, const FPumpOptions& O)
{
	const int64 PacketDuration = int64(1024) * Second / O.AudioRate;
	int64 NextPacket = O.Start;
	int32 Packets = 0;
	for (int32 I = 0; I < O.Frames; ++I)
	{
		const int64 T = O.Start + int64(I) * Second / O.Fps + (I % 2) * O.Jitter;
		while (O.bAudio && NextPacket <= T)
		{
			Encoder.PushAudio(MakePacket(1024, O.AudioChannels, O.AudioRate, NextPacket));
			NextPacket += PacketDuration;
			++Packets;
		}
		FCapturedVideoFrame Frame = MakeFrame(O.FrameWidth, O.FrameHeight, T, I);
		Encoder.PushVideoFrame(Frame);
	}
	return Packets;
}

TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> MakeEncoder() { return MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>(); }

bool Exists(const FString& Path) { return std::filesystem::exists(ToStd(Path)); }
} // namespace

class RuntimeVideoEncoder : public FEncoderTest
{
};

TEST_F(RuntimeVideoEncoder, OutputNamesGetTheMp4EndingAndAnAbsolutePath)
{
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* Expected; // relative to the scratch folder; null: the set-up fails
	};
	const FCase Cases[] = {
		{TEXT("clip"), TEXT("clip.mp4")},
		{TEXT("clip.MP4"), TEXT("clip.MP4")},
		{TEXT("clip.mov"), TEXT("clip.mov.mp4")},
		{TEXT("nested/deeper/take"), TEXT("nested/deeper/take.mp4")},
		{TEXT("out/"), nullptr},
	};
	for (const FCase& Case : Cases)
	{
		FBufferOnlyVideoEncoder Encoder;
		const bool bSetUp = Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + Case.Name);
		EXPECT_EQ(bSetUp, Case.Expected != nullptr) << ToStd(Case.Name);
		if (Case.Expected)
		{
			EXPECT_EQ(ToStd(Encoder.GetOutputPath()), ToStd(Folder + Case.Expected));
			EXPECT_TRUE(FPaths::DirectoryExists(FPaths::GetPath(Encoder.GetOutputPath())));
		}
	}

	// A relative name is made absolute.
	FBufferOnlyVideoEncoder Relative;
	ASSERT_TRUE(Relative.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, TEXT("relative_clip")));
	EXPECT_FALSE(FPaths::IsRelative(Relative.GetOutputPath()));
	EXPECT_TRUE(Relative.GetOutputPath().EndsWith(TEXT("/relative_clip.mp4")));
}

TEST_F(RuntimeVideoEncoder, AutomaticNameIsTheLocalTimeInTheSavedFolder)
{
	FCommandLine::Append(*(FString(TEXT(" -saveddir=")) + Folder + TEXT("Saved")));
	for (const TCHAR* Auto : {TEXT("%auto%"), TEXT("%AUTO%"), TEXT("%Auto%")})
	{
		FBufferOnlyVideoEncoder A;
		FBufferOnlyVideoEncoder B;
		ASSERT_TRUE(A.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Auto));
		ASSERT_TRUE(B.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Auto));
		const std::string Path = ToStd(A.GetOutputPath());
		EXPECT_TRUE(std::regex_match(Path, std::regex(ToStd(Folder) + "Saved/\\d{4}\\.\\d{2}\\.\\d{2}-\\d{2}\\.\\d{2}\\.\\d{2}\\.mp4"))) << Path;
		// Two recordings started within the same second share the name (unless the second turned over).
		const std::string Other = ToStd(B.GetOutputPath());
		EXPECT_EQ(Path.substr(0, Path.size() - 6), Other.substr(0, Other.size() - 6));
	}
}

TEST_F(RuntimeVideoEncoder, FrameRateDefaultsAndLastSecondsWindows)
{
	struct FCase
	{
		int32 Fps;
		float LastSeconds;
		int32 ExpectedFps;
		bool bLastSecondsMode;
		float Window;
	};
	const FCase Cases[] = {
		{0, -1.f, 30, false, MAX_flt},
		{-5, 0.f, 30, false, MAX_flt},
		{60, -0.5f, 60, false, MAX_flt},
		{30, 5.f, 30, true, 5.f},
		{30, 900.f, 30, true, 600.f},
	};
	for (const FCase& Case : Cases)
	{
		FBufferOnlyVideoEncoder Encoder;
		ASSERT_TRUE(Encoder.SetupEncoder(W, H, Case.Fps, FRuntimeEncoderSettings(), false, false, Case.LastSeconds, Folder + TEXT("x")));
		EXPECT_EQ(FTestAccess::FrameRate(Encoder), Case.ExpectedFps);
		EXPECT_EQ(FTestAccess::LastSecondsMode(Encoder), Case.bLastSecondsMode) << Case.LastSeconds;
		EXPECT_EQ(FTestAccess::VideoWindow(Encoder), Case.Window) << Case.LastSeconds;
	}
	FBufferOnlyVideoEncoder Default;
	EXPECT_EQ(FTestAccess::VideoCapacity(Default), 65535u);
	EXPECT_EQ(FTestAccess::AudioCapacity(Default), 65535u);
	RecorderSettings()->MaxLastSecondsToRecord = 10.f;
	FBufferOnlyVideoEncoder Ten;
	EXPECT_EQ(FTestAccess::VideoCapacity(Ten), 1023u);
	ASSERT_TRUE(Ten.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, 20.f, Folder + TEXT("x")));
	EXPECT_EQ(FTestAccess::VideoWindow(Ten), 10.f);
}

TEST_F(RuntimeVideoEncoder, SetupRefusesWhatCannotBeRecorded)
{
	{
		FAudioDeviceTestHooks::SetMainDeviceAvailable(false);
		FBufferOnlyVideoEncoder Encoder;
		EXPECT_FALSE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("a")));
		EXPECT_EQ(FTestAccess::AudioSampleRate(Encoder), -1);
		EXPECT_FALSE(FTestAccess::OpenPending(Encoder));
		FAudioDeviceTestHooks::SetMainDeviceAvailable(true);
	}
	for (int32 Rate : {96000, 22050})
	{
		FAudioDeviceTestHooks::SetMainDeviceSampleRate(Rate);
		FBufferOnlyVideoEncoder Encoder;
		EXPECT_FALSE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("a")));
		EXPECT_EQ(FTestAccess::AudioSampleRate(Encoder), Rate);
	}
	for (int32 Rate : {44100, 48000})
	{
		FAudioDeviceTestHooks::SetMainDeviceSampleRate(Rate);
		FBufferOnlyVideoEncoder Encoder;
		EXPECT_TRUE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("a")));
		EXPECT_EQ(FTestAccess::AudioSampleRate(Encoder), Rate);
	}
	// Audio off: the device is not asked.
	FAudioDeviceTestHooks::SetMainDeviceAvailable(false);
	FBufferOnlyVideoEncoder Silent;
	EXPECT_TRUE(Silent.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("a")));
	FAudioDeviceTestHooks::SetMainDeviceAvailable(true);

	// A read-only folder, and a folder that cannot be made (a file is in its way).
	const std::string ReadOnly = ToStd(Folder) + "readonly";
	std::filesystem::create_directories(ReadOnly);
	::chmod(ReadOnly.c_str(), 0555);
	FBufferOnlyVideoEncoder Locked;
	EXPECT_FALSE(Locked.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("readonly/clip")));
	EXPECT_FALSE(FTestAccess::OpenPending(Locked));
	EXPECT_FALSE(FPaths::IsRelative(Locked.GetOutputPath()));
	::chmod(ReadOnly.c_str(), 0755);
	{
		std::FILE* Blocker = std::fopen((ToStd(Folder) + "blocker").c_str(), "w");
		std::fclose(Blocker);
	}
	FBufferOnlyVideoEncoder Blocked;
	EXPECT_FALSE(Blocked.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("blocker/sub/clip")));
}

TEST_F(RuntimeVideoEncoder, NormalRecordingWritesAudioThenVideoWithCaptureTimes)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	FRuntimeEncoderSettings Settings;
	Settings.Profile = ERuntimeEncoderProfile::Profile_Main;
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, Settings, false, true, -1.f, Folder + TEXT("normal")));
	Encoder->SetPaused(false);
	ASSERT_TRUE(Encoder->StartEncoder());
	FPumpOptions O;
	O.Frames = 45;
	O.bAudio = true;
	O.Start = Second / 10;
	const int32 Packets = Pump(*Encoder, O);
	Encoder->StopEncoder();
	EXPECT_FALSE(Encoder->IsFinished());
	EXPECT_FALSE(FTestAccess::ThreadAlive(*Encoder));
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);

	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("normal.mp4")));
	ASSERT_TRUE(File.bOpened);
	ASSERT_EQ(File.Streams.size(), 2u);
	const FMp4Stream& Audio = File.Streams[0];
	const FMp4Stream& Video = File.Streams[1];
	EXPECT_EQ(Audio.Type, "audio");
	EXPECT_EQ(Audio.Codec, "aac");
	EXPECT_EQ(Audio.Channels, 2);
	EXPECT_EQ(Audio.SampleRate, 48000);
	EXPECT_EQ(Video.Type, "video");
	EXPECT_EQ(Video.Codec, "h264");
	EXPECT_EQ(Video.Profile, 77);
	EXPECT_EQ(Video.Width, W);
	EXPECT_EQ(Video.Height, H);
	EXPECT_TRUE(Video.bFullRange);
	EXPECT_TRUE(Video.bBT709);
	ASSERT_EQ(Video.Packets, 45);
	for (int32 I = 0; I < 45; ++I)
	{
		EXPECT_NEAR(Video.Times[I], O.Start + int64(I) * Second / 30, VideoTick) << I;
	}
	EXPECT_NEAR(Video.Span, 45 * Second / 30, 2 * VideoTick);
	// Every packet pushed after the first frame opened the writer is in the file.
	EXPECT_NEAR(double(Audio.Span), double(Packets) * 1024.0 / 48000.0 * Second, 1024.0 / 48000.0 * Second + 1);
	// Within the encoder's priming frame and the edit list's millisecond rounding.
	EXPECT_NEAR(double(Audio.Times.front()), double(O.Start), 2 * 1024.0 / 48000.0 * Second);
}

TEST_F(RuntimeVideoEncoder, FrameRateIndependentRecordingTimesSamplesByCount)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), true, true, -1.f, Folder + TEXT("counted")));
	Encoder->StartEncoder();
	FPumpOptions O;
	O.Frames = 30;
	O.Fps = 20; // captured at another pace, with jitter
	O.Jitter = 170000;
	O.Start = 3 * Second;
	O.bAudio = true;
	O.AudioRate = 48000;
	Pump(*Encoder, O);
	Encoder->StopEncoder();

	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("counted.mp4")));
	ASSERT_EQ(File.Streams.size(), 2u);
	const FMp4Stream& Video = File.Streams[1];
	ASSERT_EQ(Video.Packets, 30);
	for (int32 I = 0; I < 30; ++I)
	{
		EXPECT_NEAR(Video.Times[I], int64(I) * 333333, VideoTick) << I;
	}
	EXPECT_NEAR(File.Streams[0].Times.front(), 0, 1);
}

TEST_F(RuntimeVideoEncoder, PostponedRecordingWritesEverythingAtTheStop)
{
	// A window of 0 keeps every frame like no window at all: a trim would drop frames not yet written.
	for (float LastSeconds : {-1.f, 0.f})
	{
		const FString Name = LastSeconds < 0 ? TEXT("postponed") : TEXT("postponed_zero");
		TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
		ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, LastSeconds, Folder + Name));
		Encoder->SetPaused(true);
		Encoder->StartEncoder();
		FPumpOptions O;
		O.Frames = 40;
		Pump(*Encoder, O);
		// Paused: every frame waits in the ring and no writer has opened for the first of them.
		EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 40u);
		EXPECT_FALSE(FTestAccess::WriterOpen(*Encoder));
		EXPECT_FALSE(Exists(Folder + Name + TEXT(".mp4")));
		Encoder->StopEncoder();
		const FMp4File File = ReadMp4(ToStd(Folder + Name + TEXT(".mp4")));
		ASSERT_EQ(File.Streams.size(), 1u);
		EXPECT_EQ(File.Streams[0].Packets, 40) << LastSeconds;
	}
}

TEST_F(RuntimeVideoEncoder, PostponedLastSecondsWritesTheLastSecondsFromZero)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, 1.f, Folder + TEXT("last")));
	Encoder->SetPaused(true);
	Encoder->StartEncoder();
	FPumpOptions O;
	O.Frames = 90;
	O.Start = 7 * Second;
	O.bAudio = true;
	Pump(*Encoder, O);
	Encoder->StopEncoder();

	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("last.mp4")));
	ASSERT_EQ(File.Streams.size(), 2u);
	const FMp4Stream& Video = File.Streams[1];
	// One second at 30 fps, plus the frame at the window's edge.
	EXPECT_EQ(Video.Packets, 31);
	EXPECT_NEAR(Video.Times.front(), 0, VideoTick);
	EXPECT_NEAR(Video.Times.back(), 30 * Second / 30, VideoTick);
	// Audio is rebased on its own first packet.
	EXPECT_NEAR(File.Streams[0].Times.front(), 0, 1);
	EXPECT_NEAR(double(File.Streams[0].Span), double(Second), 2 * 1024.0 / 48000.0 * Second);
}

TEST_F(RuntimeVideoEncoder, StopBeforeAnyFrameEndsTheThreadAndWritesNothing)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("empty")));
	Encoder->StartEncoder();
	Encoder->PushAudio(MakePacket(1024, 2, 48000, 0));
	EXPECT_TRUE(Encoder->StopEncoder());
	EXPECT_FALSE(FTestAccess::ThreadAlive(*Encoder));
	EXPECT_FALSE(Exists(Folder + TEXT("empty.mp4")));
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	// Stopped: later pushes are refused and keep their pixels.
	FCapturedVideoFrame Late = MakeFrame(W, H, 0);
	Encoder->PushVideoFrame(Late);
	EXPECT_EQ(Late.Pixels.Num(), W * H * 4);
}

TEST_F(RuntimeVideoEncoder, RingsWithoutRoomWriteNoFile)
{
	for (float MaxSeconds : {0.f, -3.f})
	{
		RecorderSettings()->MaxLastSecondsToRecord = MaxSeconds;
		TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
		ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("none")));
		Encoder->StartEncoder();
		FPumpOptions O;
		O.Frames = 5;
		Pump(*Encoder, O);
		Encoder->StopEncoder();
		EXPECT_FALSE(Exists(Folder + TEXT("none.mp4")));
	}
}

TEST_F(RuntimeVideoEncoder, FramesOfAnotherSizeAreScaledToTheStreamSize)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("scaled")));
	Encoder->StartEncoder();
	FPumpOptions O;
	O.Frames = 6;
	O.FrameWidth = 642;
	O.FrameHeight = 362;
	Pump(*Encoder, O);
	O.Start = Second;
	O.FrameWidth = 100;
	O.FrameHeight = 60;
	Pump(*Encoder, O);
	Encoder->StopEncoder();
	EXPECT_FALSE(Encoder->IsFinished());
	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("scaled.mp4")));
	ASSERT_EQ(File.Streams.size(), 1u);
	EXPECT_EQ(File.Streams[0].Width, W);
	EXPECT_EQ(File.Streams[0].Height, H);
	EXPECT_EQ(File.Streams[0].Packets, 12);
}

TEST_F(RuntimeVideoEncoder, SizeComesFromTheFirstFrameWhenNotGiven)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(0, 0, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("sized")));
	Encoder->StartEncoder();
	FPumpOptions O;
	O.Frames = 3;
	O.FrameWidth = 160;
	O.FrameHeight = 90;
	Pump(*Encoder, O);
	Encoder->StopEncoder();
	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("sized.mp4")));
	ASSERT_EQ(File.Streams.size(), 1u);
	EXPECT_EQ(File.Streams[0].Width, 160);
	EXPECT_EQ(File.Streams[0].Height, 90);
}

TEST_F(RuntimeVideoEncoder, OutputThatCannotBeOpenedEndsTheThreadWithoutAFile)
{
	// The output's name is taken by a folder.
	std::filesystem::create_directories(ToStd(Folder) + "taken.mp4");
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("taken")));
	Encoder->StartEncoder();
	FCapturedVideoFrame First = MakeFrame(W, H, 0);
	Encoder->PushVideoFrame(First);
	EXPECT_TRUE(WaitFor([&] { return Encoder->IsFinished(); }));
	EXPECT_FALSE(Encoder->IsRunning());
	FCapturedVideoFrame Late = MakeFrame(W, H, Second);
	Encoder->PushVideoFrame(Late);
	EXPECT_EQ(Late.Pixels.Num(), W * H * 4);
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	Encoder->StopEncoder();
	Encoder.Reset();
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
}

TEST_F(RuntimeVideoEncoder, FailedStartupStaysBalanced)
{
	FMediaFoundationTestHooks::SetStartupFails(true);
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("nostart")));
	Encoder->StartEncoder();
	FCapturedVideoFrame First = MakeFrame(W, H, 0);
	Encoder->PushVideoFrame(First);
	EXPECT_TRUE(WaitFor([&] { return Encoder->IsFinished(); }));
	FMediaFoundationTestHooks::SetStartupFails(false);
	Encoder.Reset();
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	EXPECT_FALSE(Exists(Folder + TEXT("nostart.mp4")));
}

TEST_F(RuntimeVideoEncoder, WriteFailuresEndTheThreadWithTheFileIncomplete)
{
	struct FCase
	{
		const TCHAR* Name;
		GUID Major;
	};
	const FCase Cases[] = {{TEXT("video_fails"), MFMediaType_Video}, {TEXT("audio_fails"), MFMediaType_Audio}};
	for (const FCase& Case : Cases)
	{
		FMFSinkWriterTestHooks::FailWriteSampleAfter(Case.Major, 5);
		TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
		ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + Case.Name));
		Encoder->StartEncoder();
		FPumpOptions O;
		O.Frames = 30;
		O.bAudio = true;
		Pump(*Encoder, O);
		EXPECT_TRUE(WaitFor([&] { return Encoder->IsFinished(); })) << ToStd(Case.Name);
		// The recording still accepts pushes until the recorder notices and stops.
		EXPECT_TRUE(Encoder->IsRunning());
		Encoder->StopEncoder();
		EXPECT_FALSE(FTestAccess::ThreadAlive(*Encoder));
		EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
		// No index was written.
		EXPECT_FALSE(ReadMp4(ToStd(Folder + Case.Name + TEXT(".mp4"))).bOpened);
		FMFSinkWriterTestHooks::Reset();
	}
}

TEST_F(RuntimeVideoEncoder, FullFileSystemEndsTheThread)
{
	// The process may write files of a few kilobytes only, as on a full disk.
	FScopedFileSizeLimit Limit(16 * 1024);
	ASSERT_TRUE(Limit.IsSet());
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	FRuntimeEncoderSettings Settings;
	Settings.WIN_bUseLowLatencyEncoding = true;
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, Settings, false, false, -1.f, Folder + TEXT("full")));
	Encoder->StartEncoder();
	int64 T = 0;
	const bool bFinished = WaitFor([&] {
		FCapturedVideoFrame Frame = MakeFrame(W, H, T, int32(T / 333333));
		for (uint8& B : Frame.Pixels) B = uint8(std::rand());
		Encoder->PushVideoFrame(Frame);
		T += 333333;
		return Encoder->IsFinished();
	});
	EXPECT_TRUE(bFinished);
	Encoder->StopEncoder();
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
}

TEST_F(RuntimeVideoEncoder, TheThreadSleepsThroughAnIdleRecording)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("idle")));
	ASSERT_TRUE(Encoder->StartEncoder());
	FPumpOptions O;
	O.Frames = 3;
	Pump(*Encoder, O);
	ASSERT_TRUE(WaitFor([&] { return FTestAccess::VideoQueued(*Encoder) == 0 && FTestAccess::ThreadId(*Encoder) != 0; }));
	const uint32 Thread = FTestAccess::ThreadId(*Encoder);
	const double Before = ThreadCpuSeconds(Thread);
	ASSERT_GE(Before, 0.0);
	// The idle second itself is what is measured: a thread that polls the empty rings runs through all of it.
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const double Busy = ThreadCpuSeconds(Thread) - Before;
	EXPECT_LT(Busy, 0.05);

	// Frames after the pause wake it again, and the file holds them all.
	O.Start = 2 * Second;
	Pump(*Encoder, O);
	Encoder->StopEncoder();
	const FReadBackFile File = ReadRecording(ToStd(Folder + TEXT("idle.mp4")));
	ASSERT_TRUE(File.bHasVideo);
	EXPECT_EQ(File.Video.Frames, 6);
}

TEST_F(RuntimeVideoEncoder, TheStreamDeclaresTheFrameRateOfEveryPreset)
{
	// Each preset's rate and encoder settings, in both timing modes; small frames, as the size does not enter the
	// stream's timing.
	using P = ERuntimeRecordingPreset;
	for (const P Preset : {P::DefaultQuality, P::HighQuality, P::Performance, P::Quality2K, P::Quality2K_60FPS, P::Quality4K, P::Quality4K_60FPS})
	{
		for (const bool bFrameRateIndependent : {false, true})
		{
			int32 Fps = -1, Width = -1, Height = -1;
			FRuntimeEncoderSettings Settings;
			float ScreenPercentage = 100.f;
			UVarivuvUvavoDuvevede::ResolvePreset(Preset, Fps, Width, Height, Settings, ScreenPercentage);
			const FString Name = FString::Printf(TEXT("preset%d_%d"), int32(Preset), bFrameRateIndependent ? 1 : 0);
			TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
			ASSERT_TRUE(Encoder->SetupEncoder(W, H, Fps, Settings, bFrameRateIndependent, false, -1.f, Folder + Name));
			ASSERT_TRUE(Encoder->StartEncoder());
			FPumpOptions O;
			O.Frames = 12;
			O.Fps = Fps;
			Pump(*Encoder, O);
			Encoder->StopEncoder();
			const FReadBackFile File = ReadRecording(ToStd(Folder + Name + TEXT(".mp4")));
			ASSERT_TRUE(File.bHasVideo) << ToStd(Name);
			EXPECT_EQ(File.Video.Frames, 12) << ToStd(Name);
			EXPECT_NEAR(File.Video.DeclaredFrameRate, double(Fps), 1e-6) << ToStd(Name);
			EXPECT_NEAR(File.Video.Span, 12.0 / Fps, 0.5 / Fps) << ToStd(Name);
		}
	}
}

TEST_F(RuntimeVideoEncoder, SettingsTheEncoderRefusesLeaveAnExistingFileAsItWas)
{
	const std::string Existing = ToStd(Folder) + "keep.mp4";
	{
		std::FILE* File = std::fopen(Existing.c_str(), "wb");
		std::fputs("an earlier recording", File);
		std::fclose(File);
	}
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	FRuntimeEncoderSettings Settings;
	Settings.RCMode = ERuntimeEncoderRCMode::RC_Bitrate;
	Settings.VideoBitrate = 0;
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, Settings, false, false, -1.f, Folder + TEXT("keep")));
	Encoder->StartEncoder();
	Pump(*Encoder, FPumpOptions{});
	EXPECT_TRUE(WaitFor([&] { return Encoder->IsFinished(); }));
	Encoder->StopEncoder();
	EXPECT_EQ(std::filesystem::file_size(Existing), std::strlen("an earlier recording"));
}

TEST_F(RuntimeVideoEncoder, OutputFolderOnAReadOnlyMountIsRefused)
{
	const std::filesystem::path Mounted = ToStd(Folder) + "mounted";
	std::filesystem::create_directories(Mounted);
	FReadOnlyMount ReadOnly(Mounted);
	if (!ReadOnly.IsMounted()) GTEST_SKIP() << "a read-only mount needs the right to mount: " << ReadOnly.Reason();
	// Its permission bits still allow writing: only the file system knows.
	ASSERT_NE(std::filesystem::status(Mounted).permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
	FBufferOnlyVideoEncoder Encoder;
	EXPECT_FALSE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("mounted/clip")));
	EXPECT_FALSE(FTestAccess::OpenPending(Encoder));
}
