// The paced grabber: when it asks for captures, the size it records at, its queue and the debug dump.
#include "FrameCaptureTestSupport.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RuntimeFrameGrabber.h"
#include "VarivuvUvavoDuvevedeSettings.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <thread>
#include <unistd.h>

namespace
{
using FSourcePtr = TSharedPtr<FTestFrameSource, ESPMode::ThreadSafe>;

// Paints picture 1 at once, so a test that paints nothing else can expect ColorForPicture(1).
FSourcePtr MakeSource(FIntPoint Size)
{
	FSourcePtr Source = MakeShared<FTestFrameSource, ESPMode::ThreadSafe>(Size);
	Source->PaintPicture(1);
	return Source;
}

// Measures pacing by counting the grabber's render commands per engine step, which shows when
// captures are requested without waiting for their pixels to come back.
class RuntimeFrameGrabberTest : public ::testing::Test
{
protected:
	void SetUp() override { FRHICPUDevice::ResetSimulation(); }

	// Capture requests the grabber makes over the next Frames frames, one entry per frame.
	TArray<int32> RequestsPerFrame(int32 Frames)
	{
		TArray<int32> Counts;
		for (int32 I = 0; I < Frames; ++I)
		{
			// The count is taken straight after each step, so requests from one frame are not
			// credited to the next.
			Engine.Step();
			Counts.Add(Requests.TakeNew());
		}
		return Counts;
	}
	static int32 Sum(const TArray<int32>& Counts)
	{
		int32 Total = 0;
		for (int32 C : Counts) Total += C;
		return Total;
	}

	FScopedTestEngine Engine;
	// Matches by command name; if the grabber's command were renamed, the counts would fall to
	// zero.
	FRenderCommandCounter Requests{TEXT("FrameGrabber_AppendFramePayload")};
};

TEST_F(RuntimeFrameGrabberTest, TargetFrameRateSetsTheCaptureInterval)
{
	struct FCase
	{
		int32 TargetFPS;
		int32 RequestsPerSecond;
	};
	// A target of -1 falls back to 30 per second, and 0 turns timed captures off.
	for (const FCase Case : {FCase{-1, 30}, FCase{60, 60}, FCase{30, 30}, FCase{0, 0}})
	{
		FRuntimeFrameGrabber Grabber(MakeSource(FIntPoint(16, 8)), Case.TargetFPS);
		ASSERT_TRUE(Grabber.Start(false));
		// The first frame creates the capture core and requests nothing, so it is stepped past;
		// the 60 frames counted next span exactly one second.
		RequestsPerFrame(1);
		EXPECT_EQ(Sum(RequestsPerFrame(60)), Case.RequestsPerSecond) << "fps " << Case.TargetFPS;
		Grabber.Stop();
	}
}

TEST_F(RuntimeFrameGrabberTest, CapturesKeepTheTargetRateAtAnyFasterGameRateAndOnePerTickWhenSlower)
{
	for (const int32 GameFPS : {50, 60, 75, 144, 240})
	{
		for (const int32 TargetFPS : {24, 30, 60})
		{
			GEngineLoop.SetFixedDeltaTime(1.0 / GameFPS, true);
			FRuntimeFrameGrabber Grabber(MakeSource(FIntPoint(16, 8)), TargetFPS);
			Grabber.Start(false);
			RequestsPerFrame(1);
			const TArray<int32> Counts = RequestsPerFrame(GameFPS * 10);
			// The slower of the two rates wins over ten seconds: 50 against 60 gives 500 captures,
			// 144 against 24 gives 240. The tolerance of one covers where the last interval falls.
			const int32 Expected = FMath::Min(GameFPS, TargetFPS) * 10;
			EXPECT_NEAR(Sum(Counts), Expected, 1) << "game " << GameFPS << " target " << TargetFPS;
			int32 Most = 0;
			for (int32 C : Counts) Most = FMath::Max(Most, C);
			// Checks the spacing as well as the total: captures may not be bunched into one tick
			// to catch up.
			EXPECT_EQ(Most, 1) << "game " << GameFPS << " target " << TargetFPS;
			Grabber.Stop();
		}
	}
	// The step length belongs to the global engine loop, so it is put back for whatever runs next.
	GEngineLoop.SetFixedDeltaTime(1.0 / 60.0, true);
}

TEST_F(RuntimeFrameGrabberTest, TicksThatWakeAFewMicrosecondsEarlyOrLateKeepEveryCaptureOnItsTick)
{
	// A game paced to 60 ticks a second starts each tick on its slot plus the time the system took to wake it,
	// which varies by tens of microseconds: the captures at 30 stay on every second tick.
	FRuntimeFrameGrabber Grabber(MakeSource(FIntPoint(16, 8)), 30);
	Grabber.Start(false);
	RequestsPerFrame(1);
	const double WakeMicroseconds[] = {50, 10, 80, 20, 60, 0, 90, 30, 40, 70, 15, 85};
	TArray<int32> Counts;
	double PreviousWake = WakeMicroseconds[0];
	for (int32 Tick = 0; Tick < 240; ++Tick)
	{
		const double Wake = WakeMicroseconds[Tick % 12];
		GEngineLoop.SetFixedDeltaTime(1.0 / 60.0 + (Wake - PreviousWake) * 1e-6, true);
		PreviousWake = Wake;
		Counts.Append(RequestsPerFrame(1));
	}
	GEngineLoop.SetFixedDeltaTime(1.0 / 60.0, true);
	int32 Uneven = 0;
	for (int32 Tick = 1; Tick < Counts.Num(); ++Tick) Uneven += Counts[Tick] + Counts[Tick - 1] == 1 ? 0 : 1;
	EXPECT_EQ(Uneven, 0);
	EXPECT_EQ(Sum(Counts), 120);
	Grabber.Stop();
}

TEST_F(RuntimeFrameGrabberTest, AGameThatMissesATickNowAndThenKeepsTheCaptureRate)
{
	// Every sixth tick takes two 60 Hz slots: a capture that comes a tick late is followed by one a tick early, and
	// the recording keeps its 30 frames a second, one capture per tick at most.
	FRuntimeFrameGrabber Grabber(MakeSource(FIntPoint(16, 8)), 30);
	Grabber.Start(false);
	RequestsPerFrame(1);
	TArray<int32> Counts;
	double Seconds = 0.0;
	for (int32 Tick = 0; Tick < 60 * 10; ++Tick)
	{
		const double Delta = Tick % 6 == 5 ? 2.0 / 60.0 : 1.0 / 60.0;
		GEngineLoop.SetFixedDeltaTime(Delta, true);
		Seconds += Delta;
		Counts.Append(RequestsPerFrame(1));
	}
	GEngineLoop.SetFixedDeltaTime(1.0 / 60.0, true);
	EXPECT_NEAR(Sum(Counts), Seconds * 30.0, 1.0);
	int32 Most = 0;
	for (const int32 C : Counts) Most = FMath::Max(Most, C);
	EXPECT_EQ(Most, 1);
	Grabber.Stop();
}

// Odd sizes lose their last column or row: 1921 becomes 1920 and 721 becomes 720, and the buffer
// must match the rounded size at four bytes per pixel.
TEST_F(RuntimeFrameGrabberTest, FramesHaveTheSourceSizeRoundedDownToEven)
{
	struct FCase
	{
		FIntPoint Source;
		FIntPoint Frame;
	};
	for (const FCase Case : {FCase{{1921, 1080}, {1920, 1080}}, FCase{{1280, 721}, {1280, 720}}, FCase{{640, 360}, {640, 360}}})
	{
		FRuntimeFrameGrabber Grabber(MakeSource(Case.Source), 60);
		Grabber.Start(false);
		// One step creates the core and the first two captures are dropped, so several more steps
		// are needed before a frame can be popped.
		Engine.Step(7);
		FCapturedVideoFrame Frame;
		ASSERT_TRUE(Grabber.PopFrame(Frame));
		EXPECT_EQ(FIntPoint(Frame.Width, Frame.Height), Case.Frame);
		EXPECT_EQ(Frame.Pixels.Num(), Case.Frame.X * Case.Frame.Y * 4);
		EXPECT_EQ(PixelAt(Frame.Pixels, Frame.Width, Frame.Width / 2, Frame.Height / 2), ColorForPicture(1));
		Grabber.Stop();
	}
}

TEST_F(RuntimeFrameGrabberTest, WaitsForASourceSizeThatMakesAnEvenFrame)
{
	FSourcePtr Source = MakeSource(FIntPoint(16, 8));
	Source->FrameSize = FIntPoint(0, 0);
	FRuntimeFrameGrabber Grabber(Source, 30);
	Grabber.Start(false);
	EXPECT_EQ(Sum(RequestsPerFrame(5)), 0);
	// One pixel wide rounds to nothing: still waiting.
	Source->FrameSize = FIntPoint(1, 8);
	EXPECT_EQ(Sum(RequestsPerFrame(5)), 0);
	// Start has succeeded, but the grabber does not count as capturing until it has a usable size.
	EXPECT_FALSE(Grabber.IsCapturing());

	// Time spent waiting does not count: the first capture comes one full interval after the core exists.
	Source->FrameSize = FIntPoint(16, 8);
	// At 60 steps per second, 30 captures per second means one every two ticks. The first tick
	// creates the core, the next two make up an interval, and from then on every second tick
	// captures.
	EXPECT_EQ(RequestsPerFrame(5), TArray<int32>({0, 0, 1, 0, 1}));
	EXPECT_TRUE(Grabber.IsCapturing());
	Grabber.Stop();
}

TEST_F(RuntimeFrameGrabberTest, AHitchGivesExactlyOneCaptureAndTheCountRestarts)
{
	FRuntimeFrameGrabber Grabber(MakeSource(FIntPoint(16, 8)), 30);
	Grabber.Start(false);
	// The third of these frames captures, so the fourth leaves half an interval on the count when
	// the hitch comes.
	RequestsPerFrame(4);

	GEngineLoop.SetFixedDeltaTime(0.5, true);
	// Half a second holds 15 intervals, yet a single capture is made and the missed ones are not
	// caught up.
	EXPECT_EQ(RequestsPerFrame(1), TArray<int32>({1}));
	GEngineLoop.SetFixedDeltaTime(1.0 / 60.0, true);
	// The count restarts from zero. Had the remainder been kept, 31 ticks since the last capture
	// would leave one over, and the pattern would be 1, 0, 1, 0.
	EXPECT_EQ(RequestsPerFrame(4), TArray<int32>({0, 1, 0, 1}));
	Grabber.Stop();
}

TEST_F(RuntimeFrameGrabberTest, ManualRequestsAreServedOnePerTickAndOnlyInManualMode)
{
	FSourcePtr Source = MakeSource(FIntPoint(16, 8));
	Source->FrameSize = FIntPoint(0, 0);
	FRuntimeFrameGrabber Manual(Source, 30);
	Manual.Start(true);
	Manual.RequestCapture();
	Manual.RequestCapture();
	Manual.RequestCapture();
	// Requests made while there is no usable size are held, not lost.
	EXPECT_EQ(Sum(RequestsPerFrame(3)), 0);
	Source->FrameSize = FIntPoint(16, 8);
	// The three held requests go out on consecutive ticks, starting with the very tick that
	// creates the core, as manual mode waits for no interval.
	EXPECT_EQ(RequestsPerFrame(5), TArray<int32>({1, 1, 1, 0, 0}));
	Manual.Stop();

	// With a target of 0 nothing is captured on time, so any capture seen here would have to come
	// from the manual requests.
	FRuntimeFrameGrabber Timed(MakeSource(FIntPoint(16, 8)), 0);
	Timed.Start(false);
	Timed.RequestCapture();
	Timed.RequestCapture();
	EXPECT_EQ(Sum(RequestsPerFrame(10)), 0);
	Timed.Stop();
}

TEST_F(RuntimeFrameGrabberTest, QueuedFramesOutliveStopWithTimestampsOneIntervalApart)
{
	FSourcePtr Source = MakeSource(FIntPoint(16, 8));
	FRuntimeFrameGrabber Grabber(Source, 60);
	Grabber.Start(false);
	Engine.Step(10);
	EXPECT_TRUE(Grabber.IsCapturing());
	Grabber.Stop();
	EXPECT_FALSE(Grabber.IsCapturing());
	// Steps after the stop must add nothing, or the count below would exceed seven.
	Engine.Step(3);

	TArray<int64> Timestamps;
	FCapturedVideoFrame Frame;
	while (Grabber.PopFrame(Frame))
	{
		EXPECT_EQ(Frame.PixelFormat, uint8(PF_B8G8R8A8));
		Timestamps.Add(Frame.Timestamp);
	}
	// Nine captures after the core was made: the first two are dropped, the stop hands on the rest.
	ASSERT_EQ(Timestamps.Num(), 7);
	// Timestamps count 10,000,000 to the second, so one interval is about 166,666.7; the tolerance
	// allows for rounding to whole units.
	for (int32 I = 1; I < Timestamps.Num(); ++I) EXPECT_NEAR(double(Timestamps[I] - Timestamps[I - 1]), 1e7 / 60.0, 1.0);
}

TEST_F(RuntimeFrameGrabberTest, TimestampsCountFromTheRecordingsOrigin)
{
	FRuntimeFrameGrabber Grabber(MakeSource(FIntPoint(16, 8)), 60);
	// The recording's time line (its sound counts from there too) began a second before the grabber started.
	const int64 Origin = FMath::RoundToInt64(FPlatformTime::Seconds() * 1e7) - 10000000;
	Grabber.Start(false, Origin);
	Engine.Step(10);
	Grabber.Stop();
	FCapturedVideoFrame Frame;
	ASSERT_TRUE(Grabber.PopFrame(Frame));
	EXPECT_GE(Frame.Timestamp, 10000000);
	EXPECT_LT(Frame.Timestamp, 10000000 + 10000000 / 6);
}

// Decodes a JPEG held in memory to tightly packed RGB, three bytes per pixel, top row first.
bool DecodeJpeg(const TArray<uint8>& Bytes, int32& OutWidth, int32& OutHeight, TArray<uint8>& OutRGB)
{
	jpeg_decompress_struct Info;
	jpeg_error_mgr Error;
	Info.err = jpeg_std_error(&Error);
	jpeg_create_decompress(&Info);
	jpeg_mem_src(&Info, Bytes.GetData(), Bytes.Num());
	if (jpeg_read_header(&Info, TRUE) != JPEG_HEADER_OK) return false;
	// Must come after the header is read, which sets the default output colour space, and before
	// decompression starts, which fixes the output layout and size.
	Info.out_color_space = JCS_RGB;
	jpeg_start_decompress(&Info);
	OutWidth = int32(Info.output_width);
	OutHeight = int32(Info.output_height);
	OutRGB.SetNumUninitialized(OutWidth * OutHeight * 3);
	// The library advances output_scanline as it delivers rows, and that counter also picks where
	// the next row is written.
	while (Info.output_scanline < Info.output_height)
	{
		JSAMPROW Row = OutRGB.GetData() + size_t(Info.output_scanline) * OutWidth * 3;
		jpeg_read_scanlines(&Info, &Row, 1);
	}
	jpeg_finish_decompress(&Info);
	jpeg_destroy_decompress(&Info);
	return true;
}

// Kept apart from the other fixture because the engine has to start with its saved directory
// redirected to a folder that can be deleted afterwards.
class RuntimeFrameGrabberDumpTest : public ::testing::Test
{
protected:
	static FString SavedDir()
	{
		// The process id keeps test processes running side by side out of each other's files.
		return FPaths::ConvertRelativePathToFull(FString(TEXT("FrameGrabberDumpTest_Saved_")) + FString::Printf(TEXT("%d"), int32(getpid())));
	}
	RuntimeFrameGrabberDumpTest() : Engine(*(FString(TEXT("-saveddir=")) + SavedDir())) {}
	~RuntimeFrameGrabberDumpTest() override { IFileManager::Get().DeleteDirectory(*SavedDir(), false, true); }
	FScopedTestEngine Engine;
};

TEST_F(RuntimeFrameGrabberDumpTest, EachPoppedFrameIsWrittenAsANumberedJpeg)
{
	// This changes the settings' default object, which is shared across the process, so the test
	// turns it off again at the end.
	GetMutableDefault<UVarivuvUvavoDuvevedeSettings>()->bDebugDumpEachFrame = true;
	FSourcePtr Source = MakeSource(FIntPoint(32, 16));
	Source->PaintPicture(4);
	FRuntimeFrameGrabber Grabber(Source, 60);
	Grabber.Start(false);
	Engine.Step(9);

	FCapturedVideoFrame Frame;
	ASSERT_TRUE(Grabber.PopFrame(Frame));
	ASSERT_TRUE(Grabber.PopFrame(Frame));
	const FString First = FPaths::ProjectSavedDir() / TEXT("FrameGrabber_frame_0.jpg");
	const FString Second = FPaths::ProjectSavedDir() / TEXT("FrameGrabber_frame_1.jpg");
	ASSERT_TRUE(FPaths::FileExists(First));
	ASSERT_TRUE(FPaths::FileExists(Second));
	// Files are written on popping, not on capture: two pops make two files even though more
	// frames are on their way.
	EXPECT_FALSE(FPaths::FileExists(FPaths::ProjectSavedDir() / TEXT("FrameGrabber_frame_2.jpg")));

	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *First));
	int32 W = 0, H = 0;
	TArray<uint8> RGB;
	ASSERT_TRUE(DecodeJpeg(Bytes, W, H, RGB));
	EXPECT_EQ(W, 32);
	EXPECT_EQ(H, 16);
	const FColor Expected = ColorForPicture(4);
	// JPEG is lossy, so each channel may be off by a few levels.
	EXPECT_NEAR(RGB[0], Expected.R, 3);
	EXPECT_NEAR(RGB[1], Expected.G, 3);
	EXPECT_NEAR(RGB[2], Expected.B, 3);

	// Numbering starts again after a stop.
	Grabber.Stop();
	// The first file is deleted so that its return can only mean that the next pop started
	// numbering at 0 again.
	IFileManager::Get().Delete(*First);
	// Frames left over from before the stop can still be popped, and they are still dumped.
	ASSERT_TRUE(Grabber.PopFrame(Frame));
	EXPECT_TRUE(FPaths::FileExists(First));
	GetMutableDefault<UVarivuvUvavoDuvevedeSettings>()->bDebugDumpEachFrame = false;
}

TEST_F(RuntimeFrameGrabberDumpTest, AFrameThatCouldNotBeWrittenLeavesItsNumberToTheNext)
{
	GetMutableDefault<UVarivuvUvavoDuvevedeSettings>()->bDebugDumpEachFrame = true;
	FRuntimeFrameGrabber Grabber(MakeSource(FIntPoint(32, 16)), 60);
	Grabber.Start(false);
	Engine.Step(9);
	const FString First = FPaths::ProjectSavedDir() / TEXT("FrameGrabber_frame_0.jpg");
	const FString Second = FPaths::ProjectSavedDir() / TEXT("FrameGrabber_frame_1.jpg");
	// A folder in the way: the first frame cannot be written.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*First, true));
	FCapturedVideoFrame Frame;
	ASSERT_TRUE(Grabber.PopFrame(Frame));
	ASSERT_TRUE(IFileManager::Get().DeleteDirectory(*First, false, true));
	ASSERT_TRUE(Grabber.PopFrame(Frame));
	EXPECT_TRUE(FPaths::FileExists(First));
	EXPECT_FALSE(FPaths::FileExists(Second));
	Grabber.Stop();
	GetMutableDefault<UVarivuvUvavoDuvevedeSettings>()->bDebugDumpEachFrame = false;
}

TEST_F(RuntimeFrameGrabberTest, PumpThreadPopsWhileTheGameThreadTicks)
{
	FSourcePtr Source = MakeSource(FIntPoint(32, 16));
	FRuntimeFrameGrabber Grabber(Source, 60);
	Grabber.Start(false);
	std::atomic<bool> bDone{false};
	TArray<int64> Timestamps;
	std::thread Pump([&] {
		FCapturedVideoFrame Frame;
		for (;;)
		{
			// The flag is read before the queue is drained. A pass that sees it set therefore also
			// collects everything the stop queued; read afterwards, frames arriving in between
			// could be missed.
			const bool bFinished = bDone.load();
			while (Grabber.PopFrame(Frame)) Timestamps.Add(Frame.Timestamp);
			if (bFinished) break;
			// The result is not needed; the call makes this thread query the state while the game
			// thread is changing it.
			Grabber.IsCapturing();
			std::this_thread::yield();
		}
	});
	for (int32 Frame = 0; Frame < 40; ++Frame)
	{
		Source->PaintPicture(Frame);
		Engine.Step();
	}
	Grabber.Stop();
	// Set after Stop, so the pump's last drain happens once the final frames are in the queue.
	bDone = true;
	// Timestamps is a plain array filled by the pump, so it may be read here only after the join.
	Pump.join();
	// 39 captures after the core was made, less the two dropped at the start.
	ASSERT_EQ(Timestamps.Num(), 37);
	// Strictly rising times show that no frame was handed out twice or out of order.
	for (int32 I = 1; I < Timestamps.Num(); ++I) EXPECT_GT(Timestamps[I], Timestamps[I - 1]);
}
} // namespace
