// Process-level services of the platform layer.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "HAL/Event.h"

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

	// Opens the desktop's file explorer on FilePath: the folder-opener program is started with the path as its
	// one argument, with no shell between, and is not waited for. Whether it starts is not reported.
	static void ExploreFolder(const TCHAR* FilePath);
	// The folder-opener program that ExploreFolder starts, by name (looked up on PATH) or path; "xdg-open"
	// unless set (test seam).
	static void SetFolderOpenerProgram(const TCHAR* Program);
	static FString GetFolderOpenerProgram();
};
