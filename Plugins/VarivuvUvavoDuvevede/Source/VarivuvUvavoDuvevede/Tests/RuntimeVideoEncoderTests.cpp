// The encoder core with its MP4 writer: normal, frame-rate independent, postponed and last-seconds recordings, and
// frames of other sizes; the thread at rest, and the stream's declared rate.
#include "EncoderPumpSupport.h"
#include "EncoderFactory.h"
#include "RecordingReadBack.h"
#include "VarivuvUvavoDuvevede.h"

// Drives the encoder end to end: each test sets it up with a size, rate, timing mode and file
// name, starts it, pumps in made-up frames and sometimes audio, stops it, then looks at the MP4 on
// disk. The order matters, because the file is only complete once StopEncoder has returned. The
// name is passed without ".mp4", which the encoder adds. Pausing before the start postpones the
// writing to the stop; otherwise the thread writes while frames arrive. Times are in ticks of 100
// ns, so one frame at 30 fps lasts 333,333.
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
	// A start other than zero shows that this mode keeps capture times: the first frame must land
	// at 1,000,000, not at 0.
	O.Start = Second / 10;
	const int32 Packets = Pump(*Encoder, O);
	Encoder->StopEncoder();
	// IsFinished stays false after an ordinary stop, so it does not tell that a recording has
	// ended; the missing thread does.
	EXPECT_FALSE(Encoder->IsFinished());
	EXPECT_FALSE(FTestAccess::ThreadAlive(*Encoder));
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);

	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("normal.mp4")));
	ASSERT_TRUE(File.bOpened);
	// Asserted because both streams are indexed next. With audio the video is stream 1; in a
	// silent recording it is stream 0.
	ASSERT_EQ(File.Streams.size(), 2u);
	const FMp4Stream& Audio = File.Streams[0];
	const FMp4Stream& Video = File.Streams[1];
	EXPECT_EQ(Audio.Type, "audio");
	EXPECT_EQ(Audio.Codec, "aac");
	EXPECT_EQ(Audio.Channels, 2);
	EXPECT_EQ(Audio.SampleRate, 48000);
	EXPECT_EQ(Video.Type, "video");
	EXPECT_EQ(Video.Codec, "h264");
	// 77 is the H.264 profile number of Main, so the profile set above reached the stream.
	EXPECT_EQ(Video.Profile, 77);
	EXPECT_EQ(Video.Width, W);
	EXPECT_EQ(Video.Height, H);
	EXPECT_TRUE(Video.bFullRange);
	EXPECT_TRUE(Video.bBT709);
	ASSERT_EQ(Video.Packets, 45);
	for (int32 I = 0; I < 45; ++I)
	{
		// Multiplying before dividing keeps rounding from adding up: frame 44 is due at 1,000,000
		// + 440,000,000 / 30 = 15,666,666.
		EXPECT_NEAR(Video.Times[I], O.Start + int64(I) * Second / 30, VideoTick) << I;
	}
	// The span includes the last frame's own duration: 45 frames make 15,000,000 ticks, while
	// their start times cover only 44 intervals.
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
	// Up to 17 ms of jitter on frames 50 ms apart, so times taken from the capture could not pass
	// the check below.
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
		// The time is the frame's index times a fixed duration. Frame 29 is expected at 9,666,657,
		// although it was captured about 4.45 seconds into the clock.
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
		// Set before the start, so the thread never gets to take a frame out of the ring while the
		// pump runs.
		Encoder->SetPaused(true);
		Encoder->StartEncoder();
		FPumpOptions O;
		O.Frames = 40;
		Pump(*Encoder, O);
		// Paused: every frame waits in the ring and no writer has opened for the first of them.
		EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 40u);
		EXPECT_FALSE(FTestAccess::WriterOpen(*Encoder));
		EXPECT_FALSE(Exists(Folder + Name + TEXT(".mp4")));
		// The stop writes the whole backlog before it returns, which is why the file can be read
		// on the next line.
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
	// Three seconds of frames against a window of one: frames 0 to 58 have to go, and 59 to 89 are
	// the 31 that stay.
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
	// Frame 59 becomes time 0 and frame 89 lands one second later, so nothing of the seven-second
	// start is left.
	EXPECT_NEAR(Video.Times.front(), 0, VideoTick);
	EXPECT_NEAR(Video.Times.back(), 30 * Second / 30, VideoTick);
	// Audio is rebased on its own first packet.
	EXPECT_NEAR(File.Streams[0].Times.front(), 0, 1);
	// Packets last about 21 ms and do not line up with the window's edge, hence a tolerance of two
	// packets.
	EXPECT_NEAR(double(File.Streams[0].Span), double(Second), 2 * 1024.0 / 48000.0 * Second);
}

TEST_F(RuntimeVideoEncoder, StopBeforeAnyFrameEndsTheThreadAndWritesNothing)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("empty")));
	Encoder->StartEncoder();
	// Audio alone opens no writer; that takes a video frame, so this packet leaves no file behind.
	Encoder->PushAudio(MakePacket(1024, 2, 48000, 0));
	// Having nothing to write does not count as a failed stop.
	EXPECT_TRUE(Encoder->StopEncoder());
	EXPECT_FALSE(FTestAccess::ThreadAlive(*Encoder));
	EXPECT_FALSE(Exists(Folder + TEXT("empty.mp4")));
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	// Stopped: later pushes are refused and keep their pixels.
	FCapturedVideoFrame Late = MakeFrame(W, H, 0);
	Encoder->PushVideoFrame(Late);
	// An accepted push takes the pixel array away, so four bytes for each pixel still being here
	// proves the refusal.
	EXPECT_EQ(Late.Pixels.Num(), W * H * 4);
}

TEST_F(RuntimeVideoEncoder, RingsWithoutRoomWriteNoFile)
{
	for (float MaxSeconds : {0.f, -3.f})
	{
		// Set before the encoder is made, because a ring gets its capacity when it is constructed.
		// A negative limit must act like zero.
		RecorderSettings()->MaxLastSecondsToRecord = MaxSeconds;
		TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
		ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("none")));
		Encoder->StartEncoder();
		FPumpOptions O;
		O.Frames = 5;
		// Each push is dropped for lack of room, so for the writer this is the same as a recording
		// without frames.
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
	// The second batch starts at one second so that its times follow those of the first.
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
	// Six frames of each size: none is lost for not matching the stream.
	EXPECT_EQ(File.Streams[0].Packets, 12);
}

TEST_F(RuntimeVideoEncoder, SizeComesFromTheFirstFrameWhenNotGiven)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	// A zero size leaves the stream's dimensions open until a frame arrives.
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

TEST_F(RuntimeVideoEncoder, TheThreadSleepsThroughAnIdleRecording)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("idle")));
	ASSERT_TRUE(Encoder->StartEncoder());
	FPumpOptions O;
	O.Frames = 3;
	Pump(*Encoder, O);
	// Measuring starts only when the three frames have left the ring and the thread's id is known;
	// otherwise their encoding would count as idle time.
	ASSERT_TRUE(WaitFor([&] { return FTestAccess::VideoQueued(*Encoder) == 0 && FTestAccess::ThreadId(*Encoder) != 0; }));
	const uint32 Thread = FTestAccess::ThreadId(*Encoder);
	const double Before = ThreadCpuSeconds(Thread);
	ASSERT_GE(Before, 0.0);
	// The idle second itself is what is measured: a thread that polls the empty rings runs through all of it.
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const double Busy = ThreadCpuSeconds(Thread) - Before;
	// Five percent of the idle second leaves room for finishing the last frame, while a spinning
	// thread would come close to a full second.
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
			// ResolvePreset fills these in. Width and Height are then left aside, as the encoder
			// is set up with W and H.
			int32 Fps = -1, Width = -1, Height = -1;
			FRuntimeEncoderSettings Settings;
			float ScreenPercentage = 100.f;
			UVarivuvUvavoDuvevede::ResolvePreset(Preset, Fps, Width, Height, Settings, ScreenPercentage);
			// Preset and mode are both in the name, so the 14 recordings do not overwrite each
			// other.
			const FString Name = FString::Printf(TEXT("preset%d_%d"), int32(Preset), bFrameRateIndependent ? 1 : 0);
			TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
			ASSERT_TRUE(Encoder->SetupEncoder(W, H, Fps, Settings, bFrameRateIndependent, false, -1.f, Folder + Name));
			ASSERT_TRUE(Encoder->StartEncoder());
			FPumpOptions O;
			O.Frames = 12;
			// Pumping at the preset's own rate makes capture times and counted times agree, so one
			// set of checks serves both modes.
			O.Fps = Fps;
			Pump(*Encoder, O);
			Encoder->StopEncoder();
			const FReadBackFile File = ReadRecording(ToStd(Folder + Name + TEXT(".mp4")));
			ASSERT_TRUE(File.bHasVideo) << ToStd(Name);
			EXPECT_EQ(File.Video.Frames, 12) << ToStd(Name);
			// The tolerance is this tight because the rate must be the declared one, not an
			// average worked out from the samples.
			EXPECT_NEAR(File.Video.DeclaredFrameRate, double(Fps), 1e-6) << ToStd(Name);
			// Half a frame of tolerance catches one duration too many or too few: at 60 fps the
			// span is 0.2 s, give or take 8.3 ms.
			EXPECT_NEAR(File.Video.Span, 12.0 / Fps, 0.5 / Fps) << ToStd(Name);
		}
	}
}
