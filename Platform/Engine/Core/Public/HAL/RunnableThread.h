// FRunnableThread: a named operating-system thread that runs an FRunnable's Init, Run and Exit.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "HAL/Runnable.h"

#include <atomic>
#include <thread>

enum EThreadPriority
{
	TPri_Normal, TPri_AboveNormal, TPri_BelowNormal, TPri_Highest, TPri_Lowest, TPri_SlightlyBelowNormal, TPri_TimeCritical
};

class CORE_API FRunnableThread
{
public:
	static FRunnableThread* Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 InStackSize = 0,
		EThreadPriority InThreadPri = TPri_Normal, uint64 InThreadAffinityMask = 0);
	virtual ~FRunnableThread();

	// Waits for Run to return (and Exit to run).
	void WaitForCompletion();
	// Asks the runnable to stop and, if bShouldWait, waits for the thread. Always true.
	bool Kill(bool bShouldWait = true);
	void SetThreadPriority(EThreadPriority NewPriority) { Priority = NewPriority; }
	uint32 GetThreadID() const { return ThreadID.load(); }
	const FString& GetThreadName() const { return ThreadName; }
	FRunnable* GetRunnable() const { return Runnable; }

private:
	FRunnableThread() = default;
	void Main();

	FRunnable* Runnable = nullptr;
	FString ThreadName;
	EThreadPriority Priority = TPri_Normal;
	std::thread Thread;
	std::atomic<uint32> ThreadID{0};
};

struct CORE_API FPlatformTLS
{
	static uint32 GetCurrentThreadId();
};

// Names of the threads that the engine's thread functions created and that are still running.
class CORE_API FThreadManager
{
public:
	static FThreadManager& Get();
	static FString GetThreadName(uint32 ThreadId);
	void AddThread(uint32 ThreadId, const FString& Name);
	void RemoveThread(uint32 ThreadId);
	TArray<FString> GetRunningThreadNames() const;
	bool IsThreadRunning(const FString& Name) const;
};

CORE_API extern uint32 GGameThreadId;
CORE_API bool IsInGameThread();
