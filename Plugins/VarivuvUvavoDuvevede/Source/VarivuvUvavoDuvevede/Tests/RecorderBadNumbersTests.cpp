// Starts with numbers a recording cannot use, and the end of the program right after a stop.
#include "RecorderTestSupport.h"
#include "VarivuvUvavoDuvevedeSettings.h"

#include <cmath>

// Each refused start has to leave nothing behind: no running recording, no encoder, no file and no
// started event. An ordinary recording afterwards shows that the refusals have not blocked the
// recorder.
TEST_F(RecorderTest, SizesBeyondWhatTheEncoderEncodesAreRefusedAndLeaveTheRecorderIdle)
{
	struct FCase
	{
		int32 Width, Height;
	};
	// 46342 squared overflows a 32-bit byte count; 8192 x 8192 has more macroblocks than H.264 allows.
	const FCase Refused[] = {{46342, 180}, {320, 46342}, {46342, 46342}, {8194, 180}, {8192, 8192}, {65536, 0}, {0, 65536}};
	// 8192 x 8192 is 512 x 512 = 262144 macroblocks of 16 x 16 pixels, so it is refused for its
	// area, while 8194 x 180 has a small area and is refused for its width alone. The last two
	// cases pair a huge side with a zero one, so their product is 0 and a check on the area alone
	// would let them through.
	for (const FCase& Case : Refused)
	{
		const FString File = PathOf("huge.mp4");
		EXPECT_FALSE(StartRenderTarget(File, Case.Width, Case.Height, false)) << Case.Width << "x" << Case.Height;
		EXPECT_FALSE(Recorder->IsRecordingInProgress());
		EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder));
		EXPECT_FALSE(std::filesystem::exists(Utf8(File)));
	}
	EXPECT_EQ(Probe->Started, 0);

	const FString File = PathOf("after.mp4");
	ASSERT_TRUE(StartRenderTarget(File));
	Step(30);
	Recorder->StopRecording_NativeAPI();
	EXPECT_TRUE(ReadRecording(Utf8(File)).bHasVideo);
}

TEST_F(RecorderTest, NaNLastSecondsRecordsTheWholeRecordingLikeNoWindow)
{
	const FString File = PathOf("nan.mp4");
	// NaN compares false with every number, so it must end up with the encoder that writes the
	// file as it goes, which the cast below checks.
	ASSERT_TRUE(StartRenderTarget(File, 320, 180, true, NAN));
	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> Encoder = FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder);
	EXPECT_NE(dynamic_cast<FMediaFoundationVideoEncoder*>(Encoder.Get()), nullptr);
	// The test drops its own reference so that it does not keep the encoder alive through the
	// stop.
	Encoder.Reset();
	Step(30);
	Recorder->StopRecording(Latent(1), Probe);
	ASSERT_TRUE(StepUntil([&] { return Probe->Finished == 1; }));
	const FReadBackFile Read = ReadRecording(Utf8(File));
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_TRUE(Read.bHasAudio);
	EXPECT_GT(Read.Video.Frames, 5);
}

TEST_F(RecorderTest, AHugeLargestWindowStartsWithBoundedRings)
{
	// This is the class default object, shared by the whole process, so the configured value is
	// kept and put back at the end.
	UVarivuvUvavoDuvevedeSettings* Settings = GetMutableDefault<UVarivuvUvavoDuvevedeSettings>();
	const float Configured = Settings->MaxLastSecondsToRecord;
	Settings->MaxLastSecondsToRecord = 1e9f;
	for (float LastSeconds : {0.f, 5.f, 1e9f})
	{
		const FString File = PathOf("wide.mp4");
		ASSERT_TRUE(StartRenderTarget(File, 320, 180, false, LastSeconds)) << LastSeconds;
		Step(30);
		if (LastSeconds > 0.f)
		{
			// The ring can be written out only while the recording runs, so this comes before the
			// stop. The write-out adds its own ending to the base path: "wide_ring" becomes
			// "wide_ring_crash_recovery.mp4".
			EXPECT_TRUE(Recorder->EncodeCircularBufferToVideo(PathOf("wide_ring")));
		}
		Recorder->StopRecording_NativeAPI();
		EXPECT_TRUE(ReadRecording(Utf8(LastSeconds > 0.f ? PathOf("wide_ring_crash_recovery.mp4") : File)).bHasVideo) << LastSeconds;
	}
	Settings->MaxLastSecondsToRecord = Configured;
}

TEST_F(RecorderTest, ExitRightAfterALatentStopWaitsUntilTheFileIsFinal)
{
	// A large frame, so that the stop is still draining and finalising when the subsystem is torn down.
	Target->InitCustomFormat(1920, 1080, PF_B8G8R8A8, true);
	const FString File = PathOf("exit_after_stop.mp4");
	ASSERT_TRUE(StartRenderTarget(File, 1920, 1080));
	Step(30);
	Recorder->StopRecording(Latent(1), Probe);
	FCoreDelegates::OnBeginFrame.Remove(Painter);
	Target->RemoveFromRoot();
	Probe->RemoveFromRoot();
	// No frame is stepped after the latent stop, so the teardown itself has to wait for the file.
	// The painter and the rooted objects are let go first because they must not outlive the
	// engine.
	Engine.reset();
	const FReadBackFile Read = ReadRecording(Utf8(File));
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_EQ(Read.Video.Width, 1920);
	EXPECT_GT(Read.Video.Frames, 0);
}
