/*
 * Moves frames from a render-thread source to a game-thread consumer. CaptureThisFrame stamps a
 * request and queues it to the render thread, where the end-of-frame handler pairs the oldest one
 * with the source's texture. A frame readable on the CPU goes straight to CapturedFrames;
 * otherwise the texture passes through one of the alternating surfaces and OnFrameReady copies it
 * out later. CapturedFrames is the meeting point of the two threads, under its lock. A session
 * runs StartCapturingFrames, CaptureThisFrame, StopCapturingFrames, Shutdown, and only then
 * destruction.
 */
#include "FrameGrabberExt.h"

#include "FramePixelPool.h"
#include "Misc/CoreDelegates.h"
#include "Misc/ScopeLock.h"
#include "RecorderTicks.h"
#include "RenderingThread.h"

#include <cstring>

FFrameGrabberExt::FFrameGrabberExt(TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> InSource, FIntPoint InTargetSize, EPixelFormat InPixelFormat)
	: Source(MoveTemp(InSource)), TargetSize(InTargetSize)
{
	const FIntRect CaptureRect = Source ? Source->GetCaptureRect() : FIntRect(FIntPoint(0, 0), InTargetSize);
	const FIntPoint TextureSize = Source ? Source->GetTextureSize() : InTargetSize;
	// Room for both surfaces is reserved first, because growing the array on the second emplace
	// would move the first one.
	Surfaces.Reserve(NumSurfaces);
	for (int32 Index = 0; Index < NumSurfaces; ++Index)
	{
		FViewportSurfaceReaderExt& Surface = Surfaces.Emplace_GetRef(InPixelFormat, InTargetSize);
		Surface.SetCaptureRect(CaptureRect);
		Surface.SetTextureSize(TextureSize);
	}
	FlushRenderingCommands();
}

FFrameGrabberExt::~FFrameGrabberExt()
{
	// The handle is still valid only when capturing was started and Shutdown has not run since,
	// because Shutdown resets it.
	if (EndFrameHandle.IsValid())
	{
		FCoreDelegates::OnEndFrameRT.Remove(EndFrameHandle);
		EndFrameHandle.Reset();
	}
	if (OutstandingFrameCount.load() > 0) FlushRenderingCommands();
}

void FFrameGrabberExt::StartCapturingFrames(int64 InStartTime, int32 InReadbacksToDiscard)
{
	if (State != EFrameGrabberStateExt::Inactive) return;
	State = EFrameGrabberStateExt::Active;
	StartTime = InStartTime >= 0 ? InStartTime : PlatformTimeInTicks();
	ReadbacksToDiscard = FMath::Max(InReadbacksToDiscard, 0);
	CurrentFrameIndex = 0;
	FramesDelivered = 0;
	// Bound last, so the handler cannot run before the start time and the counters are set.
	EndFrameHandle = FCoreDelegates::OnEndFrameRT.AddRaw(this, &FFrameGrabberExt::OnEndFrameRenderThread);
}

void FFrameGrabberExt::CaptureThisFrame()
{
	if (State != EFrameGrabberStateExt::Active) return;
	// Counted before the command is queued, so the render thread's decrement cannot come first.
	OutstandingFrameCount.fetch_add(1);
	// The picture the render thread resolves for this request is the one of this game frame.
	const int64 CaptureTime = PlatformTimeInTicks() - StartTime;
	// The time travels by value, so a late render thread does not shift the stamp. Appending
	// inside the command keeps PendingCaptures on one thread, without a lock.
	ENQUEUE_RENDER_COMMAND(FrameGrabber_AppendFramePayload)([this, CaptureTime](FRHICommandListImmediate&) { PendingCaptures.Add(CaptureTime); });
}

TArray<FCapturedFrameDataExt> FFrameGrabberExt::GetCapturedFrames()
{
	TArray<FCapturedFrameDataExt> Frames;
	{
		FScopeLock Lock(&CapturedFramesLock);
		Swap(Frames, CapturedFrames);
	}
	return Frames;
}

void FFrameGrabberExt::StopCapturingFrames()
{
	// New requests are refused from here on, but the handler stays bound and goes on serving those
	// already queued until Shutdown.
	if (State == EFrameGrabberStateExt::Active) State = EFrameGrabberStateExt::PendingShutdown;
}

void FFrameGrabberExt::Shutdown()
{
	State = EFrameGrabberStateExt::Inactive;
	const FDelegateHandle Handle = EndFrameHandle;
	// Render commands run in order, so every request queued earlier is in PendingCaptures by now.
	// Unbinding on the render thread also keeps the handler from running at the same time. When
	// nothing was bound, as on a second call, there is nothing to finish.
	ENQUEUE_RENDER_COMMAND(ShutdownFrameGrabberLambda)([this, Handle](FRHICommandListImmediate&) {
		const bool bWasBound = FCoreDelegates::OnEndFrameRT.Remove(Handle);
		if (bWasBound) FinishCapturesRenderThread();
	});
	FRenderCommandFence Fence;
	Fence.BeginFence();
	Fence.Wait();
	EndFrameHandle.Reset();
}

void FFrameGrabberExt::OnEndFrameRenderThread()
{
	TRefCountPtr<FRHITexture> Texture = Source ? Source->GetFrameTexture() : TRefCountPtr<FRHITexture>();
	// Without a texture the request stays queued for a later frame. Of two requests made within
	// one frame, the second waits for the next end of frame.
	if (!Texture || PendingCaptures.IsEmpty()) return;
	ServeCapture(Texture);
}

void FFrameGrabberExt::ServeCapture(const TRefCountPtr<FRHITexture>& Texture)
{
	const int64 CaptureTime = PendingCaptures[0];
	PendingCaptures.RemoveAt(0);

	// A CPU frame skips the surfaces and their delay. If the read fails, the same request falls
	// through to the read-back path with its time unchanged.
	if (Source->HasCPUFrame())
	{
		FCapturedFrameDataExt Frame;
		if (Source->ReadCPUFrame(Frame))
		{
			Frame.Timestamp = CaptureTime;
			{
				FScopeLock Lock(&CapturedFramesLock);
				CapturedFrames.Add(MoveTemp(Frame));
			}
			OutstandingFrameCount.fetch_sub(1);
			++FramesDelivered;
			return;
		}
	}

	// The old copy must be handed on before the resolve and the new time overwrite it. Requests 0
	// and 1 fill surfaces 0 and 1; request 2 first delivers picture 0 from surface 0, then reuses
	// that surface.
	DeliverReadback(CurrentFrameIndex);
	Surfaces[CurrentFrameIndex].ResolveRenderTarget(FRHICommandListExecutor::GetImmediateCommandList(), Texture, Source->IsFinalColor());
	SurfaceCaptureTimes[CurrentFrameIndex] = CaptureTime;
	CurrentFrameIndex = (CurrentFrameIndex + 1) % NumSurfaces;
}

void FFrameGrabberExt::DeliverReadback(int32 Index)
{
	Surfaces[Index].ReadbackIfReady([this, Index](void* Pixels, int32 RowPitchInPixels, int32 BufferHeight) {
		// The count includes dropped pictures: with ReadbacksToDiscard at 2, counts 0 and 1 are
		// dropped and the third picture is the first kept.
		if (FramesDelivered >= ReadbacksToDiscard) OnFrameReady(Index, Pixels, RowPitchInPixels, BufferHeight);
		++FramesDelivered;
	});
}

void FFrameGrabberExt::FinishCapturesRenderThread()
{
	if (!PendingCaptures.IsEmpty() && Source)
	{
		TRefCountPtr<FRHITexture> Texture = Source->GetFrameTexture();
		while (Texture && !PendingCaptures.IsEmpty()) ServeCapture(Texture);
	}
	// Requests are left here only when the source gave no texture; they end without a frame.
	PendingCaptures.Reset();
	// Each surface holds a copy not yet mapped, if it holds one: the one at CurrentFrameIndex is the older.
	FRHICommandListExecutor::GetImmediateCommandList().BlockUntilGPUIdle();
	// With CurrentFrameIndex at 1 the turns visit surface 1, then 0, which keeps CapturedFrames in
	// capture order.
	for (int32 Turn = 0; Turn < NumSurfaces; ++Turn) DeliverReadback((CurrentFrameIndex + Turn) % NumSurfaces);
}

void FFrameGrabberExt::OnFrameReady(int32 BufferIndex, void* Pixels, int32 RowPitchInPixels, int32 BufferHeight)
{
	if (Pixels)
	{
		FCapturedFrameDataExt Frame;
		Frame.BufferSize = TargetSize;
		Frame.PixelFormat = uint8(Surfaces[BufferIndex].GetPixelFormat());
		Frame.Timestamp = SurfaceCaptureTimes[BufferIndex];

		const int64 RowBytes = int64(TargetSize.X) * 4;
		Frame.ColorBuffer = FFramePixelPool::Get().Acquire(int32(RowBytes * TargetSize.Y));
		const uint8* Src = static_cast<const uint8*>(Pixels);
		uint8* Dst = Frame.ColorBuffer.GetData();
		// One block copy is right only when the rows are contiguous. At width 1920 a pitch of 1920
		// qualifies, while a padded pitch of 2048 has to go row by row.
		if (RowPitchInPixels == TargetSize.X && BufferHeight == TargetSize.Y)
		{
			std::memcpy(Dst, Src, size_t(RowBytes) * TargetSize.Y);
		}
		else
		{
			// Mapped rows may be padded; copy what fits and leave the rest of the frame as it is.
			const int32 Rows = FMath::Min(BufferHeight, TargetSize.Y);
			const int64 CopyBytes = int64(FMath::Min(RowPitchInPixels, TargetSize.X)) * 4;
			if (CopyBytes < RowBytes || Rows < TargetSize.Y) std::memset(Dst, 0, size_t(RowBytes) * TargetSize.Y);
			for (int32 Row = 0; Row < Rows; ++Row)
			{
				std::memcpy(Dst + size_t(Row) * CopyBytes, Src + size_t(Row) * size_t(RowPitchInPixels) * 4, size_t(CopyBytes));
			}
		}
		{
			FScopeLock Lock(&CapturedFramesLock);
			CapturedFrames.Add(MoveTemp(Frame));
		}
	}
	OutstandingFrameCount.fetch_sub(1);
}
