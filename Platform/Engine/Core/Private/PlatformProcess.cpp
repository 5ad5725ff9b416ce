/*
 * Wraps process-wide Linux services: sleeping, reusable events, a list of library folders, paths,
 * the environment and exit. Events leave through GetSynchEventFromPool and come back through
 * ReturnSynchEventToPool, which files them by reset mode in one of two lists behind one mutex. The
 * path getters that return a raw pointer build their text once in a local static, so the pointer
 * outlives the call and later changes to the source are not seen.
 */
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformMisc.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::mutex GEventPoolMutex;
// Pooled events live to the end of the process, as handed-out events may come back during static destruction.
TArray<FEvent*>& GAutoResetPool = *new TArray<FEvent*>();
TArray<FEvent*>& GManualResetPool = *new TArray<FEvent*>();
std::atomic<int32> GEventsInUse{0};

std::mutex GDllMutex;
TArray<FString> GDllDirectories;

FString ReadExecutablePath()
{
	char Buffer[4096];
	// readlink writes no terminating zero, so the string is built from the returned length.
	const ssize_t Len = ::readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
	return Len > 0 ? FString(std::string(Buffer, size_t(Len))) : FString();
}
} // namespace

void FPlatformProcess::Sleep(float Seconds)
{
	std::this_thread::sleep_for(std::chrono::duration<double>(Seconds > 0 ? Seconds : 0));
	// A zero or negative time still gives other threads a turn.
	if (Seconds <= 0) std::this_thread::yield();
}

void FPlatformProcess::YieldThread() { std::this_thread::yield(); }

FEvent* FPlatformProcess::GetSynchEventFromPool(bool bIsManualReset)
{
	// Counted before the pool is tried, so reused and newly created events count alike.
	++GEventsInUse;
	{
		std::lock_guard<std::mutex> Lock(GEventPoolMutex);
		TArray<FEvent*>& Pool = bIsManualReset ? GManualResetPool : GAutoResetPool;
		if (Pool.Num() > 0)
		{
			return Pool.Pop();
		}
	}
	return new FEvent(bIsManualReset);
}

void FPlatformProcess::ReturnSynchEventToPool(FEvent* Event)
{
	// Null is ignored before the count is touched, which keeps takes and returns balanced.
	if (!Event) return;
	--GEventsInUse;
	// Clears a leftover trigger, or the next taker's first Wait would return at once.
	Event->Reset();
	std::lock_guard<std::mutex> Lock(GEventPoolMutex);
	(Event->IsManualReset() ? GManualResetPool : GAutoResetPool).Add(Event);
}

int32 FPlatformProcess::GetSynchEventsInUse() { return GEventsInUse.load(); }

void FPlatformProcess::PushDllDirectory(const TCHAR* Directory)
{
	std::lock_guard<std::mutex> Lock(GDllMutex);
	GDllDirectories.Add(FString(Directory));
}

void FPlatformProcess::PopDllDirectory(const TCHAR* Directory)
{
	std::lock_guard<std::mutex> Lock(GDllMutex);
	// Removes the most recent entry of that folder; a pop of a folder never pushed changes nothing.
	const int32 Index = GDllDirectories.FindLast(FString(Directory));
	if (Index != INDEX_NONE)
	{
		GDllDirectories.RemoveAt(Index);
	}
}

TArray<FString> FPlatformProcess::GetDllDirectories()
{
	std::lock_guard<std::mutex> Lock(GDllMutex);
	// The copy is made under the lock, so the caller can walk it while others push and pop.
	return GDllDirectories;
}

const TCHAR* FPlatformProcess::ExecutablePath()
{
	static const FString Path = ReadExecutablePath();
	return *Path;
}

FString FPlatformProcess::GetCurrentWorkingDirectory()
{
	std::vector<char> Buffer(256);
	while (!::getcwd(Buffer.data(), Buffer.size()))
	{
		// ERANGE means the buffer is too small, so it grows from 256 to 512 and on; other errors
		// give an empty string.
		if (errno != ERANGE) return FString();
		Buffer.resize(Buffer.size() * 2);
	}
	return FString(std::string(Buffer.data()));
}

const TCHAR* FPlatformProcess::BaseDir()
{
	static const FString Dir = [] {
		FString Path = ReadExecutablePath();
		int32 Slash;
		// Keeps the closing slash: "/opt/app/tool" gives "/opt/app/". An unreadable path has no
		// slash and gives "./".
		return Path.FindLastChar('/', Slash) ? Path.Left(Slash + 1) : FString(TEXT("./"));
	}();
	return *Dir;
}

const TCHAR* FPlatformProcess::ExecutableName(bool bRemoveExtension)
{
	static const FString Name = [] {
		FString Path = ReadExecutablePath();
		int32 Slash;
		return Path.FindLastChar('/', Slash) ? Path.Mid(Slash + 1) : Path;
	}();
	return *Name;
}

const TCHAR* FPlatformProcess::UserDir()
{
	static const FString Dir = [] {
		FString Home = FPlatformMisc::GetEnvironmentVariable(TEXT("HOME"));
		return Home.IsEmpty() ? FString(TEXT("/tmp/")) : Home / TEXT("Documents/");
	}();
	return *Dir;
}

uint32 FPlatformProcess::GetCurrentProcessId() { return uint32(::getpid()); }

FString FPlatformMisc::GetEnvironmentVariable(const TCHAR* VariableName)
{
	const char* Value = std::getenv(TCHAR_TO_UTF8(VariableName));
	return Value ? FString(Value) : FString();
}

void FPlatformMisc::SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value)
{
	const std::string Name = FString(VariableName).ToUtf8();
	// Null and empty both remove the variable, so a later getenv finds it unset, not blank.
	if (!Value || !*Value)
	{
		::unsetenv(Name.c_str());
	}
	else
	{
		::setenv(Name.c_str(), FString(Value).ToUtf8().c_str(), 1);
	}
}

void FPlatformMisc::RequestExit(bool bForce)
{
	// _Exit skips atexit handlers and static destructors; std::exit runs them.
	if (bForce) std::_Exit(0);
	std::exit(0);
}

int32 FPlatformMisc::NumberOfCores() { return int32(std::thread::hardware_concurrency()); }
