// FRuntimeFrameGrabber: paces one recording's captures. Each game frame it decides by the target frame rate
// (or by manual requests) whether to ask the read-back core for a capture, at most one per frame, and queues the
// frames the core finished for the pump thread.
#pragma once

#include "CoreMinimal.h"
#include "CapturedVideoFrame.h"
#include "Containers/Queue.h"
#include "RuntimeFrameSource.h"
#include "Tickable.h"

#include <atomic>

class FFrameGrabberExt;

class FRuntimeFrameGrabber : public FTickableGameObject
{
public:
	// Game thread. A target frame rate of -1 means 30.
	FRuntimeFrameGrabber(TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> InSource, int32 InTargetFPS);
	~FRuntimeFrameGrabber() override;

	// Game thread: capturing begins on the first tick at which the source reports a size. Frame timestamps count
	// 100-ns ticks from InTimeOrigin (an FPlatformTime reading in 100-ns ticks, shared with the recording's
	// audio; -1: now). Always true.
	bool Start(bool bInManualCaptureOnly, int64 InTimeOrigin = -1);
	// Any thread: one more capture in manual mode (ignored in timed mode).
	void RequestCapture();
	// Pump thread.
	bool IsCapturing() const;
	// Pump thread: the oldest queued frame, written as a JPEG too when the settings ask for a debug dump.
	bool PopFrame(FCapturedVideoFrame& OutFrame);
	// Game thread: blocks until the render thread has let go of the core, which hands on every capture requested
	// so far (the last frames of the recording). Queued frames can still be popped.
	void Stop();

	void Tick(float DeltaTime) override;
	TStatId GetStatId() const override { return TStatId(); }

private:
	void ReleaseCore();
	// Moves the core's finished frames into the queue; game thread, the queue's only producer.
	void EnqueueFinishedFrames();

	TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> Source;
	TSharedPtr<FFrameGrabberExt, ESPMode::ThreadSafe> GrabberCore;
	// Requests made through RequestCapture and not yet passed to the core.
	std::atomic<int32> PendingManualCaptures{0};
	// Single producer (Tick), single consumer (PopFrame).
	TQueue<FCapturedVideoFrame, EQueueMode::Spsc> FrameQueue;
	// The even size the core was made with; game thread (also read by PopFrame for the debug dump).
	std::atomic<int32> Width{0};
	std::atomic<int32> Height{0};
	std::atomic<int32> bStartRequested{0};
	// Publishes to the pump thread that the core exists and captures.
	std::atomic<int32> bCapturing{0};
	std::atomic<int32> bManualCaptureOnly{0};
	// Names the next debug JPEG; reset on the game thread, advanced by the pump thread.
	std::atomic<int32> DebugFrameIndex{0};
	int32 TargetFPS = 30;
	// Game time since the last timed capture was due, in seconds: always below one interval after a capture.
	double TimeSinceLastCapture = 0.0;
	// FPlatformTime in 100-ns ticks that frame timestamps count from.
	int64 TimeOrigin = -1;
};
