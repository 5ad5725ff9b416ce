// Every thread a recording runs on carries a name, so that a profile reads.
#include "RecorderTestSupport.h"

#include <fstream>
#include <set>

namespace
{
// The names of this process's threads as the system shows them (at most 15 characters).
std::set<std::string> ThreadNames()
{
	std::set<std::string> Names;
	for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task"))
	{
		std::string Name;
		std::getline(std::ifstream(Task.path() / "comm"), Name);
		Names.insert(Name);
	}
	return Names;
}

bool HasNameStartingWith(const std::set<std::string>& Names, const std::string& Prefix)
{
	for (const std::string& Name : Names)
	{
		if (Name.rfind(Prefix, 0) == 0) return true;
	}
	return false;
}
} // namespace

TEST_F(RecorderTest, EveryThreadOfARecordingIsNamed)
{
	const FString File = PathOf("named.mp4");
	ASSERT_TRUE(StartRenderTarget(File));
	// The sink writer's thread starts with the file, on the first frame.
	ASSERT_TRUE(StepUntil([&] { return IFileManager::Get().FileExists(*File); }));
	const std::set<std::string> Names = ThreadNames();
	EXPECT_TRUE(HasNameStartingWith(Names, "TAsyncThread ")) << "the pump";
	EXPECT_TRUE(HasNameStartingWith(Names, "RuntimeEncoderT")) << "the encoder";
	EXPECT_TRUE(Names.count("MFSinkWriter")) << "the sink writer";
	Recorder->StopRecording_NativeAPI();
}
