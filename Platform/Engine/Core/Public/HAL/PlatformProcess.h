// Process-level services of the platform layer.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "HAL/Event.h"

// A started process: its id, for as long as the caller keeps the handle.
struct FProcHandle
{
	FProcHandle() = default;
	explicit FProcHandle(int32 InProcessId) : ProcessId(InProcessId) {}
	bool IsValid() const { return ProcessId > 0; }
	void Reset() { ProcessId = 0; }
	int32 ProcessId = 0;
};

struct CORE_API FPlatformProcess
{
	static void Sleep(float Seconds);
	static void SleepNoStats(float Seconds) { Sleep(Seconds); }
	static void YieldThread();

	static FEvent* GetSynchEventFromPool(bool bIsManualReset = false);
	static void ReturnSynchEventToPool(FEvent* Event);
	// Events handed out by the pool and not yet returned (test seam).
	static int32 GetSynchEventsInUse();

	// The DLL search path, as a stack: each push adds a folder in front, each pop removes the folder given.
	static void PushDllDirectory(const TCHAR* Directory);
	static void PopDllDirectory(const TCHAR* Directory);
	static TArray<FString> GetDllDirectories();

	// The folder of the running executable, with a trailing "/".
	static const TCHAR* BaseDir();
	static const TCHAR* UserDir();
	static const TCHAR* ExecutablePath();
	static const TCHAR* ExecutableName(bool bRemoveExtension = true);
	static uint32 GetCurrentProcessId();
	// The process's working folder, against which the platform file resolves relative paths; no trailing "/".
	static FString GetCurrentWorkingDirectory();

	// Starts URL with Parms split as a Windows command line splits it (white space between arguments, quotes
	// group, backslashes escape only before a quote), with no shell between: nothing in Parms is ever run as a
	// command. A URL without a folder part is looked up on PATH. OutProcessID gets the id, or 0 when the start
	// failed (the handle is then invalid). There are no windows here, so the hidden flags change nothing;
	// PriorityModifier -2..2 maps to niceness (raising it needs rights the process may lack). The pipes are not
	// supported and must be null.
	static FProcHandle CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden, bool bLaunchReallyHidden,
		uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory, void* PipeWriteChild, void* PipeReadChild = nullptr);
	// Lets go of the handle; the process keeps running.
	static void CloseProc(FProcHandle& ProcessHandle);
	static bool IsProcRunning(FProcHandle& ProcessHandle);
	// True while a process with that id exists and has not ended. An ended child of this process is reaped here.
	static bool IsApplicationRunning(uint32 ProcessId);
	// The full path of the process's executable; empty when there is no such live process.
	static FString GetApplicationName(uint32 ProcessId);
	// Shows the folder in the desktop's file browser without waiting: the program named by
	// [PlatformProcess] FolderOpener in the Engine configuration (default: xdg-open, found on PATH) gets the folder,
	// with "\" read as "/", as its one argument; no shell is involved.
	static void ExploreFolder(const TCHAR* FilePath);
	// The argument vector that CreateProc makes of Parms (exposed so that the splitting rules can be checked).
	static TArray<FString> SplitCommandLineArguments(const FString& Parms);
};
