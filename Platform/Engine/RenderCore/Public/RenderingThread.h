// The render thread: a real thread that runs named render commands in the order they were enqueued. Without
// it (single-threaded mode, "-onethread", or before it starts) commands run inline on the calling thread, as
// they do when they are enqueued on the render thread itself.
#pragma once

#include "CoreMinimal.h"
#include "RHICommandList.h"

#include <atomic>
#include <functional>
#include <memory>

RENDERCORE_API extern std::atomic<bool> GIsThreadedRendering;

RENDERCORE_API void StartRenderingThread();
// Runs what is queued, then ends the thread; later commands run inline.
RENDERCORE_API void StopRenderingThread();
// True on the render thread, and on the game thread while there is no render thread.
RENDERCORE_API bool IsInRenderingThread();
RENDERCORE_API bool IsInActualRenderingThread();
RENDERCORE_API bool IsInParallelRenderingThread();

// Game thread: waits until every command enqueued so far has run.
RENDERCORE_API void FlushRenderingCommands();

// How many render commands of this name have run since the process began.
RENDERCORE_API int32 GetRenderCommandRunCount(const TCHAR* Name);

// Tests: Observer runs on any thread that is about to block in FRenderCommandFence::Wait (a fence the render
// thread has not passed yet), just before it blocks. An empty function removes it.
RENDERCORE_API void SetRenderCommandFenceWaitObserver(std::function<void()> Observer);

namespace RenderCommandDetail
{
RENDERCORE_API void Enqueue(const TCHAR* Name, std::function<void(FRHICommandListImmediate&)>&& Command);

struct FEnqueuer
{
	const TCHAR* Name;
	template <typename LambdaType>
	void operator()(LambdaType&& Lambda) const
	{
		if constexpr (std::is_invocable_v<LambdaType&, FRHICommandListImmediate&>)
		{
			// std::function needs a copyable target; move-only captures live behind a shared pointer.
			auto Shared = std::make_shared<std::decay_t<LambdaType>>(std::forward<LambdaType>(Lambda));
			Enqueue(Name, [Shared](FRHICommandListImmediate& RHICmdList) { (*Shared)(RHICmdList); });
		}
		else
		{
			auto Shared = std::make_shared<std::decay_t<LambdaType>>(std::forward<LambdaType>(Lambda));
			Enqueue(Name, [Shared](FRHICommandListImmediate&) { (*Shared)(); });
		}
	}
};
} // namespace RenderCommandDetail

#define ENQUEUE_RENDER_COMMAND(Type) ::RenderCommandDetail::FEnqueuer{TEXT(#Type)}

// A point in the render command stream that the game thread can wait for.
class RENDERCORE_API FRenderCommandFence
{
public:
	FRenderCommandFence();
	~FRenderCommandFence();
	UE_NONCOPYABLE(FRenderCommandFence)
	// Game thread: enqueues the fence behind every command enqueued so far.
	void BeginFence(bool bSyncToRHIAndGPU = false);
	bool IsFenceComplete() const;
	// Blocks until the render thread has passed the fence (at once when none was begun).
	void Wait(bool bProcessGameThreadTasks = false) const;

private:
	struct FState;
	std::shared_ptr<FState> State;
};

// The render thread's end of frame: broadcasts FCoreDelegates::OnEndFrameRT, then the RHI ends its frame.
// EnqueueEndOfRenderFrame only enqueues it; FinishRenderFrame also waits until it has run (the engine loop
// calls this once per frame, so each game frame sees the render frame before it complete).
RENDERCORE_API void EnqueueEndOfRenderFrame();
RENDERCORE_API void FinishRenderFrame();

// The game thread's end-of-frame synchronisation with the render thread: a fence behind each frame's commands.
// With one frame of thread lag allowed the game thread waits only for the frame before to finish rendering, so
// it can tick frame N + 1 while the render thread works on frame N, and never gets further ahead than that.
class RENDERCORE_API FFrameEndSync
{
public:
	// Game thread, once per frame, after the frame's render commands are enqueued.
	void Sync(bool bAllowOneFrameThreadLag);

private:
	FRenderCommandFence Fences[2];
	int32 Current = 0;
};
