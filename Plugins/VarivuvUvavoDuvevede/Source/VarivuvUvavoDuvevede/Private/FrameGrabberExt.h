// FFrameGrabberExt: the render-thread half of frame capture. At each end of frame it serves at most one capture
// request: it resamples the source's picture into one of two read-back surfaces, used in turn, and maps that
// surface's previous copy (the capture served two requests earlier) when it has finished, else that picture is
// lost. While capturing it never waits for the GPU; its shutdown does, once, to hand on the copies in flight.
// Every frame carries the time of its capture request on the recording's time line.
#pragma once

#include "CoreMinimal.h"
#include "CapturedFrameDataExt.h"
#include "HAL/CriticalSection.h"
#include "RuntimeFrameSource.h"
#include "ViewportSurfaceReaderExt.h"

#include <atomic>

enum class EFrameGrabberStateExt : int32
{
	Inactive = 0,
	Active = 1,
	PendingShutdown = 2,
};

class FFrameGrabberExt
{
public:
	// Game thread. Flushes the render commands, so both surfaces' read-backs exist when it returns.
	FFrameGrabberExt(TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> InSource, FIntPoint InTargetSize, EPixelFormat InPixelFormat);
	// Game thread, after Shutdown.
	~FFrameGrabberExt();
	UE_NONCOPYABLE(FFrameGrabberExt)

	// Game thread: from Inactive only; binds to the render thread's end of frame. Timestamps count 100-ns ticks
	// from InStartTime (an FPlatformTime reading in 100-ns ticks; -1: now). The first ReadbacksToDiscard
	// pictures mapped are dropped.
	void StartCapturingFrames(int64 InStartTime = -1, int32 InReadbacksToDiscard = 2);
	// Game thread: in Active only; one more capture request for the render thread, stamped now.
	void CaptureThisFrame();
	// Game thread: hands over the frames finished since the last call, oldest first.
	TArray<FCapturedFrameDataExt> GetCapturedFrames();
	// Game thread: Active becomes PendingShutdown.
	void StopCapturingFrames();
	// Game thread: blocks until the render thread has unbound the core; its end-of-frame handler never runs again.
	// Requests not yet served take the source's current picture, and the copies in flight are waited for and
	// handed on, so the last frame is the last capture requested before the stop.
	void Shutdown();

	EFrameGrabberStateExt GetState() const { return State; }

	// Render thread: the OnEndFrameRT handler.
	void OnEndFrameRenderThread();
	// Render thread: appends one record from mapped pixels (rows RowPitchInPixels apart, BufferHeight rows),
	// stamped with the capture time of the copy that surface BufferIndex holds.
	void OnFrameReady(int32 BufferIndex, void* Pixels, int32 RowPitchInPixels, int32 BufferHeight);

private:
	static constexpr int32 NumSurfaces = 2;

	// Render thread: serves the oldest pending request with Texture.
	void ServeCapture(const TRefCountPtr<FRHITexture>& Texture);
	// Render thread: maps surface Index if its copy has finished and hands its picture on.
	void DeliverReadback(int32 Index);
	// Render thread, after the unbinding: what Shutdown promises to hand on.
	void FinishCapturesRenderThread();

	TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> Source;
	FDelegateHandle EndFrameHandle;
	// Guarded by CapturedFramesLock.
	TArray<FCapturedFrameDataExt> CapturedFrames;
	FCriticalSection CapturedFramesLock;
	// Exactly two, never reallocated after construction (render commands refer to them).
	TArray<FViewportSurfaceReaderExt> Surfaces;
	// Render thread (reset by StartCapturingFrames before the binding exists).
	int32 CurrentFrameIndex = 0;
	int32 FramesDelivered = 0;
	// Incremented on the game thread per request, decremented on the render thread per finished frame.
	std::atomic<int32> OutstandingFrameCount{0};
	// Render thread only: requests not yet served, oldest first, each as the time it was made.
	TArray<int64> PendingCaptures;
	// Render thread only: the capture time of the copy each surface holds.
	int64 SurfaceCaptureTimes[NumSurfaces] = {};
	int32 ReadbacksToDiscard = 2;
	EFrameGrabberStateExt State = EFrameGrabberStateExt::Inactive;
	FIntPoint TargetSize;
	// 100-ns clock value that timestamps count from.
	int64 StartTime = 0;
};
