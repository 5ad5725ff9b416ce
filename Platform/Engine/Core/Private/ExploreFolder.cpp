#include "HAL/PlatformProcess.h"

#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
std::mutex GOpenerMutex;
FString& OpenerProgram()
{
	static FString Program(TEXT("xdg-open"));
	return Program;
}
} // namespace

void FPlatformProcess::SetFolderOpenerProgram(const TCHAR* Program)
{
	std::lock_guard<std::mutex> Lock(GOpenerMutex);
	OpenerProgram() = Program ? FString(Program) : FString();
}

FString FPlatformProcess::GetFolderOpenerProgram()
{
	std::lock_guard<std::mutex> Lock(GOpenerMutex);
	return OpenerProgram();
}

void FPlatformProcess::ExploreFolder(const TCHAR* FilePath)
{
	const std::string Program = GetFolderOpenerProgram().ToUtf8();
	const std::string Path = FString(FilePath ? FilePath : TEXT("")).ToUtf8();
	if (Program.empty()) return;

	// The path is one argument of its own: nothing in it is ever read by a shell.
	char* Argv[] = {const_cast<char*>(Program.c_str()), const_cast<char*>(Path.c_str()), nullptr};
	pid_t Child = 0;
	if (::posix_spawnp(&Child, Program.c_str(), nullptr, nullptr, Argv, environ) != 0) return;

	// The explorer runs on its own; only its exit status is collected, so that it leaves no zombie behind.
	std::thread([Child] {
		int Status = 0;
		while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {}
	}).detach();
}
