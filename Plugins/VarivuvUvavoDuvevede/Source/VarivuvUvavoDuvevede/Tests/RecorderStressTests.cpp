// Many recordings in a row, through every stop path, each leaving a valid file.
#include "EncoderTestSupport.h"
#include "RecorderTestSupport.h"

TEST_F(RecorderTest, TwoHundredStartStopCyclesLeaveEveryFileValid)
{
	int32 LatentStops = 0;
	for (int32 Cycle = 0; Cycle < 200; ++Cycle)
	{
		const int32 Kind = Cycle % 4;
		const bool bBufferOnly = Kind == 2;
		const FString File = PathOf("cycle_" + std::to_string(Cycle) + ".mp4");
		ASSERT_TRUE(StartRenderTarget(File, 160, 90, Cycle % 3 != 0, bBufferOnly ? 2.f : 0.f, false, false, false, 60)) << Cycle;
		Step(12);
		// The pump runs in real time beside the stepped engine: step on until it has handed the encoder a frame, on
		// which the writer opens its file.
		if (!bBufferOnly) { ASSERT_TRUE(StepUntil([&] { return IFileManager::Get().FileExists(*File); }, CatchUpFrames)) << Cycle; }
		FString Written = File;
		if (bBufferOnly)
		{
			const FString Base = PathOf("cycle_" + std::to_string(Cycle) + "_ring");
			// The pump thread moves frames into the ring in real time: a busy machine may not have run it yet.
			ASSERT_TRUE(StepUntil([&] { return Recorder->EncodeCircularBufferToVideo(Base); })) << Cycle;
			Written = Base + TEXT("_crash_recovery.mp4");
			Step(2);
		}
		if (Kind == 0 || Kind == 3)
		{
			Recorder->StopRecording(Latent(Cycle), Probe);
			++LatentStops;
			ASSERT_TRUE(StepUntil([&] { return Probe->Finished == LatentStops; }, CatchUpFrames)) << Cycle;
		}
		else
		{
			Recorder->StopRecording_NativeAPI();
		}
		ASSERT_FALSE(Recorder->IsRecordingInProgress()) << Cycle;
		const FReadBackFile Read = ReadRecording(Utf8(Written));
		ASSERT_TRUE(Read.bHasVideo) << Cycle;
		EXPECT_GT(Read.Video.Frames, 0) << Cycle;
		EXPECT_EQ(Read.Video.Width, 160);
		IFileManager::Get().Delete(*Written);
	}
	EXPECT_EQ(Probe->Started, 200);
	EXPECT_EQ(Probe->Finished, LatentStops);
	EXPECT_EQ(Probe->Resumed.Num(), LatentStops);
}
