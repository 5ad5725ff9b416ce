// The game thread's task queue: work handed to the game thread from anywhere runs at the start of the
// engine's next frame (or when the game thread drains the queue while it waits).
#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

namespace ENamedThreads
{
enum Type { GameThread, ActualRenderingThread, AnyThread, AnyBackgroundThreadNormalTask, AnyHiPriThreadNormalTask, GameThread_Local };
}

class CORE_API FTaskGraphInterface
{
public:
	static FTaskGraphInterface& Get();
	void QueueGameThreadTask(TFunction<void()> Task);
	// Runs every task queued for the game thread, also those that the tasks queue. Game thread only.
	int32 ProcessThreadUntilIdle(ENamedThreads::Type Thread);
	int32 NumQueuedGameThreadTasks() const;
};

// Runs Function on the named thread: on the game thread through its queue, elsewhere on a new thread.
CORE_API void AsyncTask(ENamedThreads::Type Thread, TFunction<void()> Function);
