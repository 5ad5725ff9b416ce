// Encoder failures: outputs that cannot be opened or written, start-ups that fail, settings the encoder refuses,
// and folders it may not write to; each ends the thread and leaves no file or an incomplete one.
#include "EncoderPumpSupport.h"
#include "EncoderFactory.h"
#include "RecordingReadBack.h"
#include "VarivuvUvavoDuvevede.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

TEST_F(RuntimeVideoEncoder, OutputThatCannotBeOpenedEndsTheThreadWithoutAFile)
{
	// The output's name is taken by a folder.
	std::filesystem::create_directories(ToStd(Folder) + "taken.mp4");
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("taken")));
	Encoder->StartEncoder();
	FCapturedVideoFrame First = MakeFrame(W, H, 0);
	Encoder->PushVideoFrame(First);
	EXPECT_TRUE(WaitUntilFinished(*Encoder));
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
	EXPECT_TRUE(WaitUntilFinished(*Encoder));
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
		EXPECT_TRUE(WaitUntilFinished(*Encoder)) << ToStd(Case.Name);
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
	// Frames that do not compress, each taken by the thread before the next, until the full disk ends the recording.
	int64 T = 0;
	for (int32 Pushed = 0; Pushed < 3000 && !Encoder->IsFinished(); ++Pushed)
	{
		FCapturedVideoFrame Frame = MakeFrame(W, H, T, int32(T / 333333));
		for (uint8& B : Frame.Pixels) B = uint8(std::rand());
		Encoder->PushVideoFrame(Frame);
		T += 333333;
		WaitFor([&] { return FTestAccess::VideoQueued(*Encoder) == 0 || Encoder->IsFinished(); });
	}
	EXPECT_TRUE(WaitUntilFinished(*Encoder));
	Encoder->StopEncoder();
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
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
	EXPECT_TRUE(WaitUntilFinished(*Encoder));
	Encoder->StopEncoder();
	EXPECT_EQ(std::filesystem::file_size(Existing), std::strlen("an earlier recording"));
}

TEST_F(RuntimeVideoEncoder, OutputFolderOnAReadOnlyMountIsRefused)
{
	const std::filesystem::path Mounted = ToStd(Folder) + "mounted";
	std::filesystem::create_directories(Mounted);
	// The mount lasts as long as this object, so it is declared before the encoder and outlives
	// it.
	FReadOnlyMount ReadOnly(Mounted);
	if (!ReadOnly.IsMounted()) GTEST_SKIP() << "a read-only mount needs the right to mount: " << ReadOnly.Reason();
	// Its permission bits still allow writing: only the file system knows.
	ASSERT_NE(std::filesystem::status(Mounted).permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
	FBufferOnlyVideoEncoder Encoder;
	// Unlike the failures above, this one is reported by setup itself, before any thread is
	// started.
	EXPECT_FALSE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("mounted/clip")));
	// A refused setup must not leave an open waiting to be carried out later.
	EXPECT_FALSE(FTestAccess::OpenPending(Encoder));
}
