// Output paths: endings, folders, and automatic names that never overwrite a recording.
#include "EncoderTestSupport.h"
#include "Misc/CommandLine.h"
#include "Misc/DateTime.h"
#include "RecordingOutputPath.h"

#include <fstream>

namespace
{
using RecordingOutputPath = FEncoderTest;

void WriteFile(const std::string& Path, const char* Text)
{
	std::ofstream(Path, std::ios::binary) << Text;
}

std::string ReadFile(const std::string& Path)
{
	std::ifstream In(Path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(RecordingOutputPath, EndingsAndFolders)
{
	EXPECT_EQ(WithRecordingEnding(TEXT("clip"), TEXT(".mp4")), FString(TEXT("clip.mp4")));
	EXPECT_EQ(WithRecordingEnding(TEXT("clip.MP4"), TEXT(".mp4")), FString(TEXT("clip.MP4")));
	EXPECT_EQ(WithRecordingEnding(TEXT("last"), TEXT("_crash_recovery.mp4")), FString(TEXT("last_crash_recovery.mp4")));

	FString Nested = Folder + TEXT("a/b/clip");
	ASSERT_TRUE(PrepareOutputPath(Nested, TEXT(".mp4")));
	EXPECT_EQ(Nested, Folder + TEXT("a/b/clip.mp4"));
	EXPECT_TRUE(std::filesystem::is_directory(ToStd(Folder + TEXT("a/b"))));

	// A folder that cannot be made, under a file.
	WriteFile(ToStd(Folder) + "plain", "x");
	FString UnderFile = Folder + TEXT("plain/clip");
	EXPECT_FALSE(PrepareOutputPath(UnderFile, TEXT(".mp4")));
}

TEST_F(RecordingOutputPath, AutomaticNamesNeverOverwriteARecording)
{
	FCommandLine::Append(*(FString(TEXT(" -saveddir=")) + Folder + TEXT("Saved")));
	const std::string Saved = ToStd(Folder) + "Saved/";
	std::filesystem::create_directories(Saved);
	// Recordings already finished under this second's automatic name and under the next second's (in case the
	// clock turns over during the test), each with its first suffix taken too.
	const FDateTime Now = FDateTime::Now();
	std::vector<std::string> Taken;
	for (const FDateTime& Time : {Now, Now + FTimespan::FromSeconds(1)})
	{
		const std::string Stamp = ToStd(Time.ToString(TEXT("%Y.%m.%d-%H.%M.%S")));
		for (const char* Suffix : {"", "_2"})
		{
			Taken.push_back(Saved + Stamp + Suffix + ".mp4");
			WriteFile(Taken.back(), "an earlier recording");
		}
	}

	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>();
	ASSERT_TRUE(Encoder->SetupEncoder(320, 180, 30, FRuntimeEncoderSettings(), false, false, -1.f, TEXT("%auto%")));
	const std::string Path = ToStd(Encoder->GetOutputPath());
	EXPECT_TRUE(std::find(Taken.begin(), Taken.end(), Path) == Taken.end()) << Path;
	EXPECT_EQ(Path.substr(Path.size() - 6), "_3.mp4") << Path;
	ASSERT_TRUE(Encoder->StartEncoder());
	for (int32 I = 0; I < 5; ++I)
	{
		FCapturedVideoFrame Frame = MakeFrame(320, 180, I * 333333, I);
		Encoder->PushVideoFrame(Frame);
	}
	Encoder->StopEncoder();
	EXPECT_TRUE(ReadMp4(Path).Streams.size() == 1u);
	for (const std::string& Earlier : Taken) EXPECT_EQ(ReadFile(Earlier), "an earlier recording") << Earlier;

	// A name the content gives is used as it is, even over an existing file.
	FBufferOnlyVideoEncoder Named;
	ASSERT_TRUE(Named.SetupEncoder(320, 180, 30, FRuntimeEncoderSettings(), false, false, -1.f, FString(Taken[0].c_str())));
	EXPECT_EQ(ToStd(Named.GetOutputPath()), Taken[0]);
}
