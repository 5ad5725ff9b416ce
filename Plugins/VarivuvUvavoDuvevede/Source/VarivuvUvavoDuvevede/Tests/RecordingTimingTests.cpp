// A recording keeps time: a flash and a click made in one game frame meet in the finished file, the picture and
// the sound end together, and the frame count matches the stream's span at its rate.
#include "RecorderTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// The render target stays dark and the click submix silent, except for flashes: from a flash frame on, for half
// a second, the target is white and a loud tone plays on the click submix, both started in that game frame.
class RecordingTimingTest : public RecorderTest
{
protected:
	// Sound comes in device buffers and the stepped clock moves a frame at a time, so the first packet of a
	// recording arrives up to a frame after its time, and a click begins with the next buffer. Buffers of
	// 256 frames (5 ms) keep that within what a player's sync needs; 1024-frame buffers are measured in real
	// time by Benchmarks/RecordingSync.sh.
	RecordingTimingTest() { ExtraCommandLine = TEXT("-AudioMixerCallbackBufferFrameSize=256"); }

	void SetUp() override
	{
		RecorderTest::SetUp();
		FCoreDelegates::OnBeginFrame.Remove(Painter);
		ClickSubmix = NewObject<USoundSubmix>(GetTransientPackage(), USoundSubmix::StaticClass(), FName(TEXT("ClickSubmix")));
		ClickSubmix->AddToRoot();
		Click = MakeShared<FToneSource>(1000.f, 0.f, ClickSubmix);
		Device->AddSource(Click.ToSharedRef());
		Painter = FCoreDelegates::OnBeginFrame.AddLambda([this] {
			const int64 Frame = int64(GFrameCounter);
			const int64 FlashFrames = std::lround(0.5 / GEngineLoop.GetFixedDeltaTime());
			bool bFlash = false;
			for (int64 Start : FlashFrames_) bFlash = bFlash || (Frame >= Start && Frame < Start + FlashFrames);
			Click->SetAmplitude(bFlash ? 0.8f : 0.f);
			const float Level = bFlash ? 1.f : 0.05f;
			FRenderTargetWriter::EnqueueWrite(Target, [Level](int32, int32) { return FLinearColor(Level, Level, Level, 1); });
		});
	}
	void TearDown() override
	{
		Device->RemoveSource(Click.ToSharedRef());
		ClickSubmix->RemoveFromRoot();
		RecorderTest::TearDown();
	}

	// Records Seconds of stepped frames at FPS with flashes at the given seconds into it, and reads it back.
	FReadBackFile Record(const FString& File, int32 FPS, double Seconds, std::initializer_list<double> FlashesAt)
	{
		const bool bStarted = Recorder->StartRecordingRenderTarget(
			Target, File, FPS, 320, 180, FRuntimeEncoderSettings(), true, false, false, 0.f, false, ClickSubmix);
		EXPECT_TRUE(bStarted);
		if (!bStarted) return FReadBackFile();
		const double FrameSeconds = GEngineLoop.GetFixedDeltaTime();
		FlashFrames_.Reset();
		for (double At : FlashesAt) FlashFrames_.Add(int64(GFrameCounter) + std::lround(At / FrameSeconds));
		Step(int32(std::lround(Seconds / FrameSeconds)));
		ResidentBeforeStop = ResidentKiB();
		Recorder->StopRecording_NativeAPI();
		return ReadRecording(Utf8(File), {{160, 90}});
	}

	// Presentation times of the pictures where the target turns white.
	static std::vector<double> Flashes(const FReadBackFile& Read)
	{
		std::vector<double> Times;
		bool bWasBright = false;
		for (size_t I = 0; I < Read.Colours.size(); ++I)
		{
			const bool bBright = (Read.Colours[I][0] & 0xff) > 128;
			if (bBright && !bWasBright) Times.push_back(Read.PictureTimes[I]);
			bWasBright = bBright;
		}
		return Times;
	}

	// The process's resident memory now, from the kernel's account of it (0 where there is none).
	static int64 ResidentKiB()
	{
		std::ifstream Status("/proc/self/status");
		std::string Line;
		while (std::getline(Status, Line))
		{
			if (Line.rfind("VmRSS:", 0) == 0) return std::atoll(Line.c_str() + 6);
		}
		return 0;
	}

	USoundSubmix* ClickSubmix = nullptr;
	TSharedPtr<FToneSource, ESPMode::ThreadSafe> Click;
	int64 ResidentBeforeStop = 0;
	TArray<int64> FlashFrames_;
};
} // namespace

TEST_F(RecordingTimingTest, AFlashAndAClickOfOneFrameMeetInTheFileAndBothStreamsEndTogether)
{
	for (const int32 FPS : {30, 60})
	{
		const FReadBackFile Read = Record(PathOf("sync-" + std::to_string(FPS) + ".mp4"), FPS, 3.0, {1.5});
		ASSERT_TRUE(Read.bHasVideo && Read.bHasAudio) << FPS;
		const std::vector<double> Flash = Flashes(Read);
		ASSERT_EQ(Flash.size(), 1u) << FPS;
		ASSERT_EQ(Read.Audio.LoudFrom.size(), 1u) << FPS;
		std::printf("%d fps: sound after picture %.1f ms at the flash, %.1f ms at the end\n", FPS, (Read.Audio.LoudFrom[0] - Flash[0]) * 1e3,
			(Read.Audio.End - Read.Video.End) * 1e3);
		EXPECT_NEAR(Read.Audio.LoudFrom[0], Flash[0], 0.025) << FPS << " fps";
		EXPECT_NEAR(Read.Video.End, Read.Audio.End, 1.0 / FPS) << FPS << " fps";
		EXPECT_NEAR(double(Read.Video.Frames), Read.Video.Span * FPS, 2.0) << FPS << " fps";
	}
}

// Ten minutes at 30 frames per second on the stepped loop, outside the default suite (a few minutes to run):
//   VarivuvUvavoDuvevedeTests --gtest_also_run_disabled_tests --gtest_filter='*TenMinutesKeep*'
// ZORVA_DRIFT_MINUTES sets another length.
TEST_F(RecordingTimingTest, DISABLED_TenMinutesKeepTheirFrameCountAndTheirSync)
{
	const char* Minutes = std::getenv("ZORVA_DRIFT_MINUTES");
	const double Seconds = 60.0 * (Minutes && std::atof(Minutes) > 0 ? std::atof(Minutes) : 10.0);
	const FReadBackFile Read = Record(PathOf("drift.mp4"), 30, Seconds, {2.0, Seconds - 2.0});
	ASSERT_TRUE(Read.bHasVideo && Read.bHasAudio);
	const std::vector<double> Flash = Flashes(Read);
	ASSERT_EQ(Flash.size(), 2u);
	ASSERT_EQ(Read.Audio.LoudFrom.size(), 2u);
	const double StartOffset = Read.Audio.LoudFrom[0] - Flash[0];
	const double EndOffset = Read.Audio.LoudFrom[1] - Flash[1];
	std::printf("%lld frames over %.3f s; sound after picture: %.1f ms at the start, %.1f ms at the end; resident memory "
				"before the stop: %lld KiB\n",
		(long long)Read.Video.Frames, Read.Video.Span, StartOffset * 1e3, EndOffset * 1e3, (long long)ResidentBeforeStop);
	// The picture begins three intervals in: the first capture comes one interval after the start and the first
	// two read-backs are dropped.
	EXPECT_NEAR(double(Read.Video.Frames + 3), Seconds * 30.0, 2.0);
	EXPECT_NEAR(EndOffset, StartOffset, 0.005);
}
