/*
 * Implements events, thread ids and names, and threads that run an FRunnable. Create starts the
 * thread and waits on an event until its id and name are registered; the thread then goes through
 * Main, which removes the name at the end. Kill asks the runnable to stop and can join, and the
 * destructor does both, so the runnable must live until then.
 */
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/RunnableThread.h"
#include "Containers/Map.h"

#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

uint32 GGameThreadId = 0;

bool IsInGameThread()
{
	// While no game thread id is set, every thread passes as the game thread.
	return GGameThreadId == 0 || FPlatformTLS::GetCurrentThreadId() == GGameThreadId;
}

uint32 FPlatformTLS::GetCurrentThreadId()
{
	// Cached per thread, so the system call is made once in each.
	thread_local const uint32 Id = uint32(::syscall(SYS_gettid));
	return Id;
}

void FEvent::Trigger()
{
	// Notify under the lock: a waiter that owns this event may destroy it as soon as it wakes.
	std::lock_guard<std::mutex> Lock(Mutex);
	// The flag holds the signal, so a trigger that comes before the wait is not lost. Two triggers
	// before one wait count as one.
	bTriggered = true;
	if (bManualReset)
	{
		Condition.notify_all();
	}
	else
	{
		Condition.notify_one();
	}
}

void FEvent::Reset()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	bTriggered = false;
}

bool FEvent::Wait(uint32 WaitTime, bool)
{
	std::unique_lock<std::mutex> Lock(Mutex);
	const auto Ready = [this] { return bTriggered; };
	bool bSignalled;
	// MAX_uint32 waits without limit; 0 just polls the flag. Ready is checked again at each wake,
	// so a spurious one does not end the wait.
	if (WaitTime == MAX_uint32)
	{
		Condition.wait(Lock, Ready);
		bSignalled = true;
	}
	else
	{
		bSignalled = Condition.wait_for(Lock, std::chrono::milliseconds(WaitTime), Ready);
	}
	// An auto-reset event uses up its signal under the same lock, so one trigger releases one
	// waiter. A manual one stays set until Reset.
	if (bSignalled && !bManualReset)
	{
		bTriggered = false;
	}
	return bSignalled;
}

FEventRef::FEventRef(bool bManualReset) : Event(FPlatformProcess::GetSynchEventFromPool(bManualReset)) {}
FEventRef::~FEventRef() { FPlatformProcess::ReturnSynchEventToPool(Event); }

namespace
{
std::mutex GThreadNamesMutex;
TMap<uint32, FString>& ThreadNames()
{
	static TMap<uint32, FString> Names;
	return Names;
}
} // namespace

FThreadManager& FThreadManager::Get()
{
	static FThreadManager Manager;
	return Manager;
}

FString FThreadManager::GetThreadName(uint32 ThreadId)
{
	// The check against 0 keeps an unset game thread id from matching thread id 0.
	if (ThreadId == GGameThreadId && GGameThreadId != 0)
	{
		return TEXT("GameThread");
	}
	std::lock_guard<std::mutex> Lock(GThreadNamesMutex);
	return ThreadNames().FindRef(ThreadId);
}

void FThreadManager::AddThread(uint32 ThreadId, const FString& Name)
{
	std::lock_guard<std::mutex> Lock(GThreadNamesMutex);
	ThreadNames().Add(ThreadId, Name);
}

void FThreadManager::RemoveThread(uint32 ThreadId)
{
	std::lock_guard<std::mutex> Lock(GThreadNamesMutex);
	ThreadNames().Remove(ThreadId);
}

TArray<FString> FThreadManager::GetRunningThreadNames() const
{
	std::lock_guard<std::mutex> Lock(GThreadNamesMutex);
	TArray<FString> Result;
	for (const auto& Pair : ThreadNames()) Result.Add(Pair.Value);
	return Result;
}

bool FThreadManager::IsThreadRunning(const FString& Name) const
{
	return GetRunningThreadNames().Contains(Name);
}

FRunnableThread* FRunnableThread::Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32, EThreadPriority InThreadPri, uint64)
{
	if (!InRunnable)
	{
		return nullptr;
	}
	FRunnableThread* NewThread = new FRunnableThread();
	NewThread->Runnable = InRunnable;
	NewThread->ThreadName = ThreadName ? ThreadName : TEXT("Unnamed");
	NewThread->Priority = InThreadPri;
	// Create returns once the thread runs and knows its id, as the engine's does.
	FEvent Started(true);
	// Started is captured by reference to a local, which holds because Create does not return
	// before the trigger.
	NewThread->Thread = std::thread([NewThread, &Started] {
		NewThread->ThreadID = FPlatformTLS::GetCurrentThreadId();
		FThreadManager::Get().AddThread(NewThread->ThreadID, NewThread->ThreadName);
		// Linux takes at most 15 bytes for a thread name and refuses longer ones. The manager
		// keeps the full name.
		const std::string Short = NewThread->ThreadName.ToUtf8().substr(0, 15);
		pthread_setname_np(pthread_self(), Short.c_str());
		Started.Trigger();
		NewThread->Main();
	});
	Started.Wait();
	return NewThread;
}

void FRunnableThread::Main()
{
	// If Init fails, neither Run nor Exit is called, but the name is still removed.
	if (Runnable->Init())
	{
		Runnable->Run();
		Runnable->Exit();
	}
	FThreadManager::Get().RemoveThread(ThreadID);
}

FRunnableThread::~FRunnableThread()
{
	Kill(true);
}

void FRunnableThread::WaitForCompletion()
{
	if (Thread.joinable())
	{
		if (Thread.get_id() == std::this_thread::get_id())
		{
			// A thread cannot join itself, and destroying a joinable std::thread ends the program,
			// so it is detached.
			Thread.detach();
		}
		else
		{
			Thread.join();
		}
	}
}

bool FRunnableThread::Kill(bool bShouldWait)
{
	if (Thread.joinable() && Runnable)
	{
		// Stop is only a request: the join below lasts until Run returns. After a join the thread
		// is no longer joinable, so a second Kill does not call Stop again.
		Runnable->Stop();
	}
	if (bShouldWait)
	{
		WaitForCompletion();
	}
	return true;
}
