// The writer's encoding threads run behind the renderer, and the thread that starts writing keeps its priority.
#include "TestFolders.h"
#include "mfapi.h"
#include "mfreadwrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// A thread's nice value: field 19 of its stat, counting after the name in brackets.
int NiceOf(const std::filesystem::path& Task)
{
	std::ifstream Stat(Task / "stat");
	std::string Line;
	// An unreadable or malformed stat counts as nice 0, the default value.
	if (!std::getline(Stat, Line) || Line.rfind(')') == std::string::npos) return 0;
	// The name may itself contain spaces or brackets, so the last bracket is the one that closes
	// it. Skipping that and the space after it lands on field 3, the state, which is why the count
	// below starts at 3.
	std::istringstream Fields(Line.substr(Line.rfind(')') + 2));
	std::string Field;
	for (int Index = 3; Fields >> Field; ++Index)
		if (Index == 19) return std::stoi(Field);
	return 0;
}

// Every thread of this process with its name and nice value.
std::vector<std::pair<std::string, int>> ThreadsOfThisProcess()
{
	std::vector<std::pair<std::string, int>> Threads;
	for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task"))
	{
		std::ifstream Comm(Entry.path() / "comm");
		std::string Name;
		// A thread can end between the listing and this read; its entry then gives no name and is
		// left out.
		if (std::getline(Comm, Name)) Threads.emplace_back(Name, NiceOf(Entry.path()));
	}
	return Threads;
}
} // namespace

TEST(SinkWriterThreads, EncodingRunsAtALowerPriorityThanTheThreadThatStartsIt)
{
	// Linux keeps a nice value per thread, so the path needs the thread id, not the process id.
	// The value is read before the writer exists, as the baseline for both checks below.
	const std::filesystem::path Caller = "/proc/self/task/" + std::to_string(syscall(SYS_gettid));
	const int CallerNice = NiceOf(Caller);
	FScratchFolder Folder("SinkWriterThreads");
	const std::filesystem::path Path = Folder.Path() / "threads.mp4";
	ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
	IMFSinkWriter* Writer = nullptr;
	ASSERT_EQ(MFCreateSinkWriterFromURL(Path.u16string().c_str(), nullptr, nullptr, &Writer), S_OK);
	IMFMediaType *Target = nullptr, *Input = nullptr;
	MFCreateMediaType(&Target);
	Target->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
	Target->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
	Target->SetUINT32(MF_MT_AVG_BITRATE, 1000000);
	Target->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
	MFSetAttributeSize(Target, MF_MT_FRAME_SIZE, 320, 180);
	MFSetAttributeRatio(Target, MF_MT_FRAME_RATE, 30, 1);
	MFCreateMediaType(&Input);
	Input->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
	Input->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_IYUV);
	MFSetAttributeSize(Input, MF_MT_FRAME_SIZE, 320, 180);
	DWORD Stream = 0;
	ASSERT_EQ(Writer->AddStream(Target, &Stream), S_OK);
	ASSERT_EQ(Writer->SetInputMediaType(Stream, Input, nullptr), S_OK);
	ASSERT_EQ(Writer->BeginWriting(), S_OK);

	int Encoding = 0;
	// Looked at between BeginWriting and Finalize, while the encoding threads are alive; no sample
	// is needed for that.
	for (const auto& [Name, Nice] : ThreadsOfThisProcess())
	{
		// The kernel keeps at most 15 characters of a thread name; the longer of these two has
		// exactly 15, so both compare whole.
		if (Name != "MFEncoderWorker" && Name != "MFSinkWriter") continue;
		++Encoding;
		// A higher nice value means a lower priority: with the caller at 0, a worker at 1 or more
		// passes.
		EXPECT_GT(Nice, CallerNice) << Name;
	}
	// Without this, the loop would pass even if no thread matched either name.
	EXPECT_GT(Encoding, 0);
	EXPECT_EQ(NiceOf(Caller), CallerNice);

	EXPECT_EQ(Writer->Finalize(), S_OK);
	Writer->Release();
	Target->Release();
	Input->Release();
	MFShutdown();
}
