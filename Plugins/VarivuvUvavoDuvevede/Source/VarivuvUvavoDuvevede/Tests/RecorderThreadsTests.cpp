// Every thread a recording runs on carries a name, so that a profile reads.
#include "EncoderTestSupport.h"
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
	// The sink writer's thread starts on the first frame, after its worker has opened the file, and each thread
	// names itself once it runs: step until every name is there.
	std::set<std::string> Names;
	StepUntil([&] {
		Names = ThreadNames();
		return HasNameStartingWith(Names, "TAsyncThread ") && HasNameStartingWith(Names, "RuntimeEncoderT") && Names.count("MFSinkWriter") != 0;
	}, CatchUpFrames);
	EXPECT_TRUE(HasNameStartingWith(Names, "TAsyncThread ")) << "the pump";
	EXPECT_TRUE(HasNameStartingWith(Names, "RuntimeEncoderT")) << "the encoder";
	EXPECT_TRUE(Names.count("MFSinkWriter")) << "the sink writer";
	Recorder->StopRecording_NativeAPI();
}
