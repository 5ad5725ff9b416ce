// Writing the last seconds out where they cannot go: the refusal leaves the ring as it was, and the same window
// is written whole somewhere else.
#include "RecorderTestSupport.h"
#include "TestFolders.h"

TEST_F(RecorderTest, ARefusedWriteOutKeepsTheLastSecondsForARetryElsewhere)
{
	ASSERT_TRUE(StartRenderTarget(PathOf("ring.mp4"), 320, 180, false, 1.f));
	Step(150);

	std::filesystem::create_directories(Dir / "locked");
	std::filesystem::permissions(Dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
	std::filesystem::create_directories(Dir / "full");
	FFullDiskMount FullDisk(Dir / "full");
	if (!FullDisk.IsMounted()) std::cout << "no full disk: " << FullDisk.Reason() << std::endl;

	for (const char* Refused : {"locked/last", "full/last"})
	{
		if (std::string(Refused) == "full/last" && !FullDisk.IsMounted()) continue;
		SCOPED_TRACE(Refused);
		EXPECT_FALSE(Recorder->EncodeCircularBufferToVideo(PathOf(Refused)));
		EXPECT_FALSE(std::filesystem::exists(Dir / (std::string(Refused) + "_crash_recovery.mp4")));
		EXPECT_TRUE(Recorder->IsRecordingInProgress());
	}

	const FString Base = PathOf("open/last");
	ASSERT_TRUE(Recorder->EncodeCircularBufferToVideo(Base));
	const FReadBackFile Replay = ReadRecording(Utf8(Base + TEXT("_crash_recovery.mp4")));
	ASSERT_TRUE(Replay.bHasVideo);
	// The whole last second at 30 frames per second, not what arrived since the refusals.
	EXPECT_NEAR(double(Replay.Video.Frames), 30.0, 3.0);
	EXPECT_NEAR(Replay.Video.Span, 1.0, 0.1);
	Recorder->StopRecording_NativeAPI();
}
