/*
 * Runs render commands in the order they were queued on a dedicated thread, or at once on the
 * caller when no such thread is running. Enqueue makes that choice, and both routes end in
 * Execute, which counts the command by name and hands it the immediate command list. Fences are
 * themselves commands: one passes when the render thread reaches it, which shows that what was
 * queued before it has run. Flushing and frame-end syncing are built on these fences.
 */
#include "RenderingThread.h"

#include "Containers/Map.h"
#include "HAL/RunnableThread.h"
#include "Misc/CoreDelegates.h"
#include "RHI.h"

#include <condition_variable>
#include <deque>
#include <mutex>

std::atomic<bool> GIsThreadedRendering{false};

namespace
{
struct FRenderCommand
{
	// Only the pointer is kept, so the text must stay valid until the command has run; a string
	// literal does.
	const TCHAR* Name;
	std::function<void(FRHICommandListImmediate&)> Work;
};

std::atomic<uint32> GRenderThreadId{0};

std::mutex& FenceWaitObserverMutex()
{
	static std::mutex Mutex;
	return Mutex;
}
std::function<void()>& FenceWaitObserver()
{
	static std::function<void()> Observer;
	return Observer;
}

std::mutex& CountsMutex()
{
	static std::mutex Mutex;
	return Mutex;
}
TMap<FString, int32>& RunCounts()
{
	static TMap<FString, int32> Counts;
	return Counts;
}

void Execute(FRenderCommand& Command)
{
	{
		// The lock is released before the work starts, because a command may itself ask for a run
		// count and the mutex is not recursive.
		std::lock_guard<std::mutex> Lock(CountsMutex());
		RunCounts().FindOrAdd(FString(Command.Name)) += 1;
	}
	Command.Work(FRHICommandListExecutor::GetImmediateCommandList());
}

class FRenderingThread : public FRunnable
{
public:
	uint32 Run() override
	{
		GRenderThreadId.store(FPlatformTLS::GetCurrentThreadId());
		for (;;)
		{
			FRenderCommand Command;
			{
				std::unique_lock<std::mutex> Lock(Mutex);
				Wake.wait(Lock, [this] { return !Queue.empty() || bStopping; });
				// Leaves only when the queue is empty, so a requested stop still runs the commands
				// already waiting.
				if (Queue.empty()) break;
				Command = MoveTemp(Queue.front());
				Queue.pop_front();
			}
			Execute(Command);
		}
		GRenderThreadId.store(0);
		return 0;
	}
	void Push(FRenderCommand&& Command)
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Queue.push_back(MoveTemp(Command));
		}
		Wake.notify_one();
	}
	void RequestStop()
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			// Set under the mutex so that it cannot fall between the thread's check of the
			// condition and its sleep, which would lose the wake-up.
			bStopping = true;
		}
		Wake.notify_one();
	}

private:
	std::mutex Mutex;
	std::condition_variable Wake;
	std::deque<FRenderCommand> Queue;
	bool bStopping = false;
};

FRenderingThread* GRunnable = nullptr;
FRunnableThread* GThread = nullptr;
std::mutex GLifecycleMutex;
} // namespace

void StartRenderingThread()
{
	std::lock_guard<std::mutex> Lock(GLifecycleMutex);
	if (GThread) return;
	GRunnable = new FRenderingThread();
	GThread = FRunnableThread::Create(GRunnable, TEXT("RenderThread"));
	GIsThreadedRendering.store(true);
}

void StopRenderingThread()
{
	std::lock_guard<std::mutex> Lock(GLifecycleMutex);
	if (!GThread) return;
	GRunnable->RequestStop();
	// The thread must have finished before either object is deleted, as Run uses the runnable's
	// queue and mutex until it returns.
	GThread->WaitForCompletion();
	GIsThreadedRendering.store(false);
	delete GThread;
	delete GRunnable;
	GThread = nullptr;
	GRunnable = nullptr;
}

bool IsInActualRenderingThread()
{
	const uint32 Id = GRenderThreadId.load();
	// An Id of 0 means that no render thread is running.
	return Id != 0 && Id == FPlatformTLS::GetCurrentThreadId();
}

bool IsInRenderingThread() { return IsInActualRenderingThread() || (!GIsThreadedRendering.load() && IsInGameThread()); }

bool IsInParallelRenderingThread() { return IsInRenderingThread(); }

void RenderCommandDetail::Enqueue(const TCHAR* Name, std::function<void(FRHICommandListImmediate&)>&& Work)
{
	FRenderCommand Command{Name, MoveTemp(Work)};
	// A command enqueued from the render thread runs immediately, ahead of those still in the
	// queue.
	if (GIsThreadedRendering.load() && !IsInActualRenderingThread() && GRunnable)
	{
		GRunnable->Push(MoveTemp(Command));
		return;
	}
	Execute(Command);
}

int32 GetRenderCommandRunCount(const TCHAR* Name)
{
	std::lock_guard<std::mutex> Lock(CountsMutex());
	const int32* Count = RunCounts().Find(FString(Name));
	return Count ? *Count : 0;
}


// Shared between the fence and its queued command, so the fence may be destroyed before the
// command runs.
struct FRenderCommandFence::FState
{
	std::mutex Mutex;
	std::condition_variable Passed;
	bool bPassed = true;
};

FRenderCommandFence::FRenderCommandFence() : State(std::make_shared<FState>()) {}

FRenderCommandFence::~FRenderCommandFence() = default;

void FRenderCommandFence::BeginFence(bool)
{
	{
		std::lock_guard<std::mutex> Lock(State->Mutex);
		State->bPassed = false;
	}
	std::shared_ptr<FState> Shared = State;
	ENQUEUE_RENDER_COMMAND(FenceCommand)([Shared](FRHICommandListImmediate&) {
		{
			std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->bPassed = true;
		}
		Shared->Passed.notify_all();
	});
}

bool FRenderCommandFence::IsFenceComplete() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->bPassed;
}

void SetRenderCommandFenceWaitObserver(std::function<void()> Observer)
{
	std::lock_guard<std::mutex> Lock(FenceWaitObserverMutex());
	FenceWaitObserver() = MoveTemp(Observer);
}

void FRenderCommandFence::Wait(bool) const
{
	if (!IsFenceComplete())
	{
		std::function<void()> Observer;
		{
			std::lock_guard<std::mutex> Lock(FenceWaitObserverMutex());
			Observer = FenceWaitObserver();
		}
		// Called on a copy, outside the lock, so the observer may replace itself or take its time
		// without blocking others.
		if (Observer) Observer();
	}
	std::unique_lock<std::mutex> Lock(State->Mutex);
	State->Passed.wait(Lock, [this] { return State->bPassed; });
}

void FlushRenderingCommands()
{
	// On the render thread, waiting could not advance the queue, so this returns with later
	// commands still pending.
	if (IsInActualRenderingThread() || !GIsThreadedRendering.load()) return;
	FRenderCommandFence Fence;
	Fence.BeginFence();
	Fence.Wait();
}

void EnqueueEndOfRenderFrame()
{
	ENQUEUE_RENDER_COMMAND(EndOfFrame)([](FRHICommandListImmediate&) {
		// Listeners run before RHIEndFrame, so they still see the frame as current.
		FCoreDelegates::OnEndFrameRT.Broadcast();
		RHIEndFrame();
	});
}

void FinishRenderFrame()
{
	EnqueueEndOfRenderFrame();
	FlushRenderingCommands();
}

void FFrameEndSync::Sync(bool bAllowOneFrameThreadLag)
{
	Fences[Current].BeginFence();
	// With lag allowed and Current at 0, this call begins fence 0 and waits for fence 1, and the
	// next begins 1 and waits for 0. Without lag it waits for the fence just begun.
	if (bAllowOneFrameThreadLag) Current = 1 - Current;
	// The other fence belongs to the frame before (a fence never begun counts as passed).
	Fences[Current].Wait();
}
