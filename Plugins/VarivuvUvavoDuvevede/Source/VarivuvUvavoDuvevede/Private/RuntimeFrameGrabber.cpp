#include "RuntimeFrameGrabber.h"

#include "EvenSize.h"
#include "FrameGrabberExt.h"
#include "HAL/FileManager.h"
#include "ImageUtils.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RecorderTicks.h"
#include "VarivuvUvavoDuvevedeSettings.h"

#include <cmath>
#include <cstring>

FRuntimeFrameGrabber::FRuntimeFrameGrabber(TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> InSource, int32 InTargetFPS)
	: Source(MoveTemp(InSource)), TargetFPS(InTargetFPS == -1 ? 30 : InTargetFPS)
{
}

FRuntimeFrameGrabber::~FRuntimeFrameGrabber()
{
	Stop();
	FrameQueue.Empty();
}

bool FRuntimeFrameGrabber::Start(bool bInManualCaptureOnly, int64 InTimeOrigin)
{
	TimeOrigin = InTimeOrigin >= 0 ? InTimeOrigin : PlatformTimeInTicks();
	bManualCaptureOnly.exchange(bInManualCaptureOnly ? 1 : 0);
	bStartRequested.exchange(1);
	return true;
}

void FRuntimeFrameGrabber::RequestCapture() { PendingManualCaptures.fetch_add(1); }

bool FRuntimeFrameGrabber::IsCapturing() const { return bCapturing.load() != 0; }

void FRuntimeFrameGrabber::Tick(float DeltaTime)
{
	TimeSinceLastCapture += DeltaTime;
	const double CaptureInterval = 1.0 / double(TargetFPS);
	// A capture falls on the tick nearest its due time: the tick within half a frame of it takes it.
	const double Slack = std::isfinite(DeltaTime) ? 0.5 * FMath::Max(double(DeltaTime), 0.0) : 0.0;

	if (bStartRequested.load() != 0 && Source)
	{
		FIntPoint Size = Source->GetFrameSize();
		// Frames are even-sized; a side that rounds down to 0 cannot make a frame, so such a source is waited for
		// like one without a size.
		Size.X = RoundDownToEven(Size.X);
		Size.Y = RoundDownToEven(Size.Y);
		if (Size.X > 0 && Size.Y > 0)
		{
			if (GrabberCore) ReleaseCore();
			Width.store(Size.X);
			Height.store(Size.Y);
			TimeSinceLastCapture = 0.0;
			GrabberCore = MakeShared<FFrameGrabberExt, ESPMode::ThreadSafe>(Source, Size, PF_B8G8R8A8);
			// Every manual capture is a picture the content asked for; timed mode drops the first two read-backs.
			GrabberCore->StartCapturingFrames(TimeOrigin, bManualCaptureOnly.load() != 0 ? 0 : 2);
			bCapturing.exchange(1);
			DebugFrameIndex.store(0);
			bStartRequested.exchange(0);
		}
	}

	if (!GrabberCore) return;

	if (bManualCaptureOnly.load() != 0)
	{
		if (PendingManualCaptures.load() > 0)
		{
			GrabberCore->CaptureThisFrame();
			PendingManualCaptures.fetch_sub(1);
		}
	}
	else if (TimeSinceLastCapture + Slack >= CaptureInterval)
	{
		// The time beyond the interval (or short of it) counts towards the next capture, so a game faster than
		// TargetFPS is captured at TargetFPS, not at the game's rate divided down, and a tick that comes a little
		// early or late does not move the captures after it. A frame that overran a whole further interval (a
		// hitch) gives one capture and the count starts again: missed captures are not made up.
		const double Beyond = TimeSinceLastCapture - CaptureInterval;
		TimeSinceLastCapture = Beyond < CaptureInterval ? Beyond : 0.0;
		GrabberCore->CaptureThisFrame();
	}

	EnqueueFinishedFrames();
}

void FRuntimeFrameGrabber::EnqueueFinishedFrames()
{
	for (FCapturedFrameDataExt& Captured : GrabberCore->GetCapturedFrames())
	{
		FCapturedVideoFrame Frame;
		Frame.Pixels = MoveTemp(Captured.ColorBuffer);
		Frame.Timestamp = Captured.Timestamp;
		Frame.PixelFormat = Captured.PixelFormat;
		Frame.Width = Width.load();
		Frame.Height = Height.load();
		FrameQueue.Enqueue(MoveTemp(Frame));
	}
}

void FRuntimeFrameGrabber::ReleaseCore()
{
	GrabberCore->StopCapturingFrames();
	GrabberCore->Shutdown();
	// Pictures the core mapped in its last frame are finished frames of this recording; keep them.
	EnqueueFinishedFrames();
	GrabberCore.Reset();
}

void FRuntimeFrameGrabber::Stop()
{
	if (GrabberCore) ReleaseCore();
	Source.Reset();
	bCapturing.exchange(0);
	DebugFrameIndex.store(0);
	bStartRequested.exchange(0);
}

bool FRuntimeFrameGrabber::PopFrame(FCapturedVideoFrame& OutFrame)
{
	if (!FrameQueue.Dequeue(OutFrame)) return false;

	const UVarivuvUvavoDuvevedeSettings* Settings = GetDefault<UVarivuvUvavoDuvevedeSettings>();
	if (Settings && Settings->bDebugDumpEachFrame)
	{
		const FString FileName = FString::Printf(TEXT("FrameGrabber_frame_%d.jpg"), DebugFrameIndex.load());
		const FString Path = IFileManager::Get().ConvertToAbsolutePathForExternalAppForWrite(*(FPaths::ProjectSavedDir() / FileName));

		TArray<FColor> Colors;
		Colors.SetNumUninitialized(OutFrame.Pixels.Num() / 4);
		if (Colors.Num() > 0) std::memcpy(Colors.GetData(), OutFrame.Pixels.GetData(), size_t(Colors.Num()) * 4);
		TArray<uint8> Compressed;
		FImageUtils::CompressImageArray(Width.load(), Height.load(), Colors, Compressed);
		if (FFileHelper::SaveArrayToFile(Compressed, *Path)) DebugFrameIndex.fetch_add(1);
	}
	return true;
}
