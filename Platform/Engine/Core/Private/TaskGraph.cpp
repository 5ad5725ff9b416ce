/*
 * Keeps game-thread tasks in a mutex-guarded queue until ProcessThreadUntilIdle runs them on the
 * calling thread. AsyncTask feeds that queue, or starts a detached thread for other targets.
 */
#include "Async/TaskGraphInterfaces.h"
#include "Containers/Array.h"

#include <mutex>
#include <thread>

namespace
{
std::mutex GGameTasksMutex;
TArray<TFunction<void()>> GGameTasks;
} // namespace

FTaskGraphInterface& FTaskGraphInterface::Get()
{
	static FTaskGraphInterface Interface;
	return Interface;
}

void FTaskGraphInterface::QueueGameThreadTask(TFunction<void()> Task)
{
	std::lock_guard<std::mutex> Lock(GGameTasksMutex);
	GGameTasks.Add(MoveTemp(Task));
}

int32 FTaskGraphInterface::ProcessThreadUntilIdle(ENamedThreads::Type)
{
	int32 Ran = 0;
	for (;;)
	{
		TArray<TFunction<void()>> Batch;
		{
			std::lock_guard<std::mutex> Lock(GGameTasksMutex);
			// The whole queue is taken under the lock but run outside it, so a task can queue more
			// work without deadlock. That work runs in the next pass, and the call returns once a
			// pass finds the queue empty.
			Batch = MoveTemp(GGameTasks);
			GGameTasks.Reset();
		}
		if (Batch.Num() == 0) return Ran;
		for (TFunction<void()>& Task : Batch)
		{
			Task();
			++Ran;
		}
	}
}

int32 FTaskGraphInterface::NumQueuedGameThreadTasks() const
{
	std::lock_guard<std::mutex> Lock(GGameTasksMutex);
	return GGameTasks.Num();
}

void AsyncTask(ENamedThreads::Type Thread, TFunction<void()> Function)
{
	if (Thread == ENamedThreads::GameThread || Thread == ENamedThreads::GameThread_Local)
	{
		FTaskGraphInterface::Get().QueueGameThreadTask(MoveTemp(Function));
	}
	else
	{
		std::thread(MoveTemp(Function)).detach();
	}
}
