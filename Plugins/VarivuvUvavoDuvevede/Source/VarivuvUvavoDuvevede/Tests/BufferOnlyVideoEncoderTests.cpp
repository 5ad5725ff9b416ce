/*
 * Tests the ring of captured frames that an encoder keeps in memory, and the writing of that ring
 * to an MP4 on request. After the first test, each one sets an encoder up with a window in
 * seconds, pushes frames through PushFrames and calls EncodeRingBufferToFile, then checks the file
 * read back or the count of frames still queued. Capture times are computed instead of read from a
 * clock, so exact frame counts can be expected. A refusal before writing leaves the ring whole for
 * a retry, while a write that has begun empties it.
 */
#include "EncoderTestSupport.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <codecapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
// Capture times count in units of 100 ns, as Media Foundation's do.
constexpr int64 Second = 10000000;
// Tolerance for times read back from a file, about 11 microseconds, far below the 400000 units
// between frames at 25 fps.
constexpr int64 VideoTick = 112;

// Multiplies before dividing, so rounding never adds up over a run: at 30 fps frame 1 is stamped
// 333333 and frame 3 exactly 1000000 after Start.
void PushFrames(IRuntimeVideoEncoder& Encoder, int32 Count, int32 W, int32 H, int64 Start = 0, int32 Fps = 30)
{
	for (int32 I = 0; I < Count; ++I)
	{
		FCapturedVideoFrame Frame = MakeFrame(W, H, Start + int64(I) * Second / Fps, I);
		Encoder.PushVideoFrame(Frame);
	}
}
} // namespace

class BufferOnlyVideoEncoder : public FEncoderTest
{
};

// The last of 150 frames is stamped 4.967 s, so a window of 2 s reaches back to 2.967 s, the stamp
// of frame 89. That frame is kept too, which makes 89 to 149, or 61 frames.
TEST_F(BufferOnlyVideoEncoder, KeepsTheLastSecondsAndStopsWithoutAFile)
{
	TSharedPtr<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe>();
	ASSERT_TRUE(Encoder->SetupEncoder(320, 180, 30, FRuntimeEncoderSettings(), false, true, 2.f, Folder + TEXT("buffered")));
	Encoder->StartEncoder();
	PushFrames(*Encoder, 150, 320, 180);
	Encoder->PushAudio(MakePacket(1024, 2, 48000, 0));
	// Nothing wakes the thread: the ring holds the last two seconds.
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 61u);
	// Stopping succeeds although no file was written, and it neither marks the encoder finished
	// nor drops the queued frames.
	EXPECT_TRUE(Encoder->StopEncoder());
	EXPECT_FALSE(Encoder->IsRunning());
	EXPECT_FALSE(Encoder->IsFinished());
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 61u);
	EXPECT_FALSE(std::filesystem::exists(ToStd(Folder) + "buffered.mp4"));
	// The thread ends with the encoder, whatever the rings still hold.
	Encoder.Reset();
	// The rings were not drained before the release, so a count of zero shows that destruction
	// alone gives the pooled events back.
	EXPECT_EQ(FPlatformProcess::GetSynchEventsInUse(), 0);
}

// Frames run from 4 s to 5.56 s, so the window of 1 s begins at 4.56 s with frame 14 and holds 26
// frames. The set-up size of 1280 x 720 differs from the frames on purpose: the file must take its
// size from the frames.
TEST_F(BufferOnlyVideoEncoder, RingWriteOutWritesItsFramesToARecoveryFile)
{
	TSharedPtr<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe>();
	FRuntimeEncoderSettings Settings;
	Settings.Profile = ERuntimeEncoderProfile::Profile_Baseline;
	ASSERT_TRUE(Encoder->SetupEncoder(1280, 720, 25, Settings, true, false, 1.f, Folder + TEXT("recording")));
	Encoder->StartEncoder();
	// An odd width from the source is rounded down to even.
	PushFrames(*Encoder, 40, 321, 181, 4 * Second, 25);

	// The name has no extension, so the file gets the suffix _crash_recovery.mp4; the replays
	// folder is not made by the test.
	ASSERT_TRUE(Encoder->EncodeRingBufferToFile(Folder + TEXT("replays/last")));
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 0u);
	const FMp4File File = ReadMp4(ToStd(Folder) + "replays/last_crash_recovery.mp4");
	ASSERT_EQ(File.Streams.size(), 1u);
	const FMp4Stream& Video = File.Streams[0];
	EXPECT_EQ(Video.Width, 320);
	EXPECT_EQ(Video.Height, 180);
	EXPECT_EQ(Video.Profile, 578);
	// One second at 25 fps plus the frame at the window's edge, from 0, in capture time.
	ASSERT_EQ(Video.Packets, 26);
	// The first kept frame was captured at 4.56 s but is written at 0; the others keep their
	// distance from it.
	for (int32 I = 0; I < 26; ++I) EXPECT_NEAR(Video.Times[I], int64(I) * Second / 25, VideoTick) << I;
	EXPECT_NE(FMFSinkWriterTestHooks::GetLastEncoderSettings(0).find("rate=25/1"), std::string::npos);

	// The ring refills from the next push; an empty ring writes nothing.
	EXPECT_FALSE(Encoder->EncodeRingBufferToFile(Folder + TEXT("again")));
	EXPECT_FALSE(std::filesystem::exists(ToStd(Folder) + "again_crash_recovery.mp4"));
	PushFrames(*Encoder, 3, 320, 180, 10 * Second);
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 3u);
	// A name that already ends in .mp4, in upper or lower case, is used as it stands, without the
	// suffix.
	ASSERT_TRUE(Encoder->EncodeRingBufferToFile(Folder + TEXT("again.MP4")));
	EXPECT_EQ(ReadMp4(ToStd(Folder) + "again.MP4").Streams.at(0).Packets, 3);
	Encoder->StopEncoder();
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
}

TEST_F(BufferOnlyVideoEncoder, ARefusedWriteOutKeepsTheWindowForARetryElsewhere)
{
	TSharedPtr<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe>();
	ASSERT_TRUE(Encoder->SetupEncoder(320, 180, 25, FRuntimeEncoderSettings(), false, false, 1.f, Folder + TEXT("recording")));
	Encoder->StartEncoder();
	PushFrames(*Encoder, 40, 320, 180, 4 * Second, 25);
	ASSERT_EQ(FTestAccess::VideoQueued(*Encoder), 26u);

	std::filesystem::create_directories(ToStd(Folder) + "locked");
	// Read and execute without write lets the test list the folder later while no file can be made
	// in it.
	std::filesystem::permissions(ToStd(Folder) + "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
	// A read-only folder, and a name whose folder is a file.
	std::fclose(std::fopen((ToStd(Folder) + "plain").c_str(), "w"));
	// Both names are tried on the same ring, so the count of 26 after the second shows that
	// neither attempt took a frame.
	for (const TCHAR* Refused : {TEXT("locked/last"), TEXT("plain/last")})
	{
		SCOPED_TRACE(ToStd(Refused));
		EXPECT_FALSE(Encoder->EncodeRingBufferToFile(Folder + Refused));
		EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 26u);
	}
	// A refused attempt must not leave an empty or partial file behind.
	EXPECT_TRUE(std::filesystem::is_empty(ToStd(Folder) + "locked"));

	ASSERT_TRUE(Encoder->EncodeRingBufferToFile(Folder + TEXT("open/last")));
	const FMp4File File = ReadMp4(ToStd(Folder) + "open/last_crash_recovery.mp4");
	ASSERT_EQ(File.Streams.size(), 1u);
	ASSERT_EQ(File.Streams[0].Packets, 26);
	for (int32 I = 0; I < 26; ++I) EXPECT_NEAR(File.Streams[0].Times[I], int64(I) * Second / 25, VideoTick) << I;
	Encoder->StopEncoder();
}

TEST_F(BufferOnlyVideoEncoder, RingWriteOutFallsBackToDefaultSettingsAndRate)
{
	TSharedPtr<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe>();
	FRuntimeEncoderSettings Unset;
	Unset.VideoBitrate = 0;
	Unset.RCMode = ERuntimeEncoderRCMode::RC_Bitrate;
	ASSERT_TRUE(Encoder->SetupEncoder(320, 180, 30, Unset, false, false, 5.f, Folder + TEXT("rec")));
	// Set directly after SetupEncoder, so that the write-out itself meets a rate of 0 and has to
	// fall back to 30.
	FTestAccess::SetFrameRate(*Encoder, 0);
	Encoder->StartEncoder();
	PushFrames(*Encoder, 5, 320, 180);
	ASSERT_TRUE(Encoder->EncodeRingBufferToFile(Folder + TEXT("defaults")));
	IMFMediaType* Target = nullptr;
	IMFAttributes* Parameters = nullptr;
	ASSERT_EQ(FMFSinkWriterTestHooks::GetLastStreamTypes(0, &Target, nullptr, &Parameters), S_OK);
	// Starting values that differ from the expected ones, so an attribute that is missing cannot
	// pass the checks below.
	UINT32 Bitrate = 0, Mode = 99;
	Target->GetUINT32(MF_MT_AVG_BITRATE, &Bitrate);
	Parameters->GetUINT32(CODECAPI_AVEncCommonRateControlMode, &Mode);
	EXPECT_EQ(Bitrate, 20000000u);
	EXPECT_EQ(Mode, 3u);
	// The hook hands out references that the caller has to release.
	Target->Release();
	Parameters->Release();
	EXPECT_NE(FMFSinkWriterTestHooks::GetLastEncoderSettings(0).find("rate=30/1"), std::string::npos);
}

TEST_F(BufferOnlyVideoEncoder, RingWriteOutFailsCleanly)
{
	TSharedPtr<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe>();
	ASSERT_TRUE(Encoder->SetupEncoder(320, 180, 30, FRuntimeEncoderSettings(), false, false, 5.f, Folder + TEXT("rec")));
	Encoder->StartEncoder();

	// Refusals before anything is written leave the ring as it was: no permitted adapter, a folder that
	// cannot be made, an output that cannot be opened.
	GRHIAdapterName = TEXT("Intel(R) UHD Graphics 770");
	PushFrames(*Encoder, 3, 320, 180);
	EXPECT_FALSE(Encoder->EncodeRingBufferToFile(Folder + TEXT("intel")));
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 3u);
	// Puts a permitted adapter back, so the next refusals come from their paths and not from the
	// adapter.
	GRHIAdapterName = TEXT("AMD Radeon RX 7900 XTX");

	std::fclose(std::fopen((ToStd(Folder) + "file").c_str(), "w"));
	EXPECT_FALSE(Encoder->EncodeRingBufferToFile(Folder + TEXT("file/sub/x")));
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 3u);

	// A folder already holds the exact output name, so the parent folder is fine and only opening
	// the file fails.
	std::filesystem::create_directories(ToStd(Folder) + "taken.mp4");
	EXPECT_FALSE(Encoder->EncodeRingBufferToFile(Folder + TEXT("taken.mp4")));
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 3u);

	// A write that fails has taken the frames.
	FMFSinkWriterTestHooks::FailWriteSampleAfter(MFMediaType_Video, 1);
	EXPECT_FALSE(Encoder->EncodeRingBufferToFile(Folder + TEXT("broken")));
	EXPECT_EQ(FTestAccess::VideoQueued(*Encoder), 0u);
	// Removes the planted failure before anything else writes.
	FMFSinkWriterTestHooks::Reset();
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	Encoder->StopEncoder();
}

// How the frames are split depends on thread timing, so only the sum is checked: 20 pushed while
// paused plus 60 from the producer.
TEST_F(BufferOnlyVideoEncoder, RingWriteOutDuringANormalRecordingSharesTheRing)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>();
	ASSERT_TRUE(Encoder->SetupEncoder(320, 180, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("main")));
	Encoder->SetPaused(true);
	Encoder->StartEncoder();
	PushFrames(*Encoder, 20, 320, 180);
	Encoder->SetPaused(false);
	// Both the encoder thread and the write-out take from the ring; each frame goes to exactly one file.
	std::thread Producer([&] { PushFrames(*Encoder, 60, 320, 180, Second); });
	// May return false if the encoder thread emptied the ring first; the side file then counts as
	// 0 frames.
	bool bWritten = Encoder->EncodeRingBufferToFile(Folder + TEXT("side"));
	// The producer must end before StopEncoder, or frames pushed after the stop could be missing
	// from both files.
	Producer.join();
	Encoder->StopEncoder();
	const FMp4File Main = ReadMp4(ToStd(Folder) + "main.mp4");
	const int64 MainFrames = Main.Streams.empty() ? 0 : Main.Streams[0].Packets;
	const int64 SideFrames = bWritten ? ReadMp4(ToStd(Folder) + "side_crash_recovery.mp4").Streams.at(0).Packets : 0;
	EXPECT_EQ(MainFrames + SideFrames, 80);
}
