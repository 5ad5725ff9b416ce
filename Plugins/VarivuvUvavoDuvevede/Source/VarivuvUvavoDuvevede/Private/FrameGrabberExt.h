// FFrameGrabberExt: the render-thread half of frame capture. At each end of frame it serves at most one capture
// request: it resamples the source's picture into one of two read-back surfaces, used in turn, and maps that
// surface's previous copy (the capture served two requests earlier) when it has finished, else that picture is
// lost. It never waits for the GPU.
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

	// Game thread: from Inactive only; takes the start time and binds to the render thread's end of frame.
	void StartCapturingFrames();
	// Game thread: in Active only; one more capture request for the render thread.
	void CaptureThisFrame();
	// Game thread: hands over the frames finished since the last call, oldest first.
	TArray<FCapturedFrameDataExt> GetCapturedFrames();
	// Game thread: Active becomes PendingShutdown.
	void StopCapturingFrames();
	// Game thread: blocks until the render thread has unbound the core; its end-of-frame handler never runs again.
	void Shutdown();

	EFrameGrabberStateExt GetState() const { return State; }

	// Render thread: the OnEndFrameRT handler.
	void OnEndFrameRenderThread();
	// Render thread: appends one record from mapped pixels (rows RowPitchInPixels apart, BufferHeight rows).
	void OnFrameReady(int32 BufferIndex, void* Pixels, int32 RowPitchInPixels, int32 BufferHeight);

private:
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
	// Render thread only.
	int32 PendingCaptures = 0;
	EFrameGrabberStateExt State = EFrameGrabberStateExt::Inactive;
	FIntPoint TargetSize;
	// 100-ns clock value at StartCapturingFrames.
	int64 StartTime = 0;
};
