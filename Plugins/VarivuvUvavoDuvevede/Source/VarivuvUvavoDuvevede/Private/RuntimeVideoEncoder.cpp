#include "RuntimeVideoEncoder.h"

#include "AudioDevice.h"
#include "Engine/Engine.h"
#include "FramePixelPool.h"
#include "HAL/PlatformProcess.h"
#include "RecordingOutputPath.h"
#include "VarivuvUvavoDuvevedeSettings.h"

namespace
{
// Runs the core's loop without a virtual call: the thread starts inside the core's constructor, before the
// concrete encoder's part of the object exists.
class FEncoderThreadBody final : public FRunnable
{
public:
	explicit FEncoderThreadBody(TFunction<uint32()> InBody) : Body(MoveTemp(InBody)) {}
	virtual uint32 Run() override { return Body(); }

private:
	TFunction<uint32()> Body;
};

// In last-seconds mode each stream counts its times from its own first item (Base -1: none taken yet).
void RebaseOnFirst(int64& Base, int64& Timestamp)
{
	if (Base == -1)
	{
		Base = Timestamp;
	}
	Timestamp -= Base;
}
} // namespace

FRuntimeVideoEncoder::FRuntimeVideoEncoder()
	: VideoRing(GetDefault<UVarivuvUvavoDuvevedeSettings>()->MaxLastSecondsToRecord)
	, AudioRing(GetDefault<UVarivuvUvavoDuvevedeSettings>()->MaxLastSecondsToRecord)
{
	WakeEvent = FPlatformProcess::GetSynchEventFromPool(false);
	ThreadBody = MakeUnique<FEncoderThreadBody>([this] { return EncoderRun(); });
	Thread = FRunnableThread::Create(ThreadBody.get(), TEXT("RuntimeEncoderThread"), 0, TPri_Normal, ~uint64(0));
}

FRuntimeVideoEncoder::~FRuntimeVideoEncoder()
{
	if (bWriterOpen.load())
	{
		StopEncoder();
	}
	EndThread();
}

void FRuntimeVideoEncoder::EndThread()
{
	if (Thread)
	{
		// An encoder dropped while still running (never stopped) has nothing more to drain: without this the
		// woken thread would poll the rings for ever.
		bRunning.exchange(0);
		bExitRequested.exchange(1);
		WakeEvent->Trigger();
		Thread->WaitForCompletion();
		delete Thread;
		Thread = nullptr;
	}
	if (WakeEvent)
	{
		FPlatformProcess::ReturnSynchEventToPool(WakeEvent);
		WakeEvent = nullptr;
	}
}

bool FRuntimeVideoEncoder::SetupEncoder(int32 InWidth, int32 InHeight, int32 TargetFPS,
	const FRuntimeEncoderSettings& InSettings, bool bInFrameRateIndependent, bool bInEnableAudio,
	float InLastSecondsToRecord, const FString& OutFilename)
{
	Width = InWidth;
	Height = InHeight;
	FrameRate = TargetFPS < 1 ? 30 : TargetFPS;
	Settings = InSettings;
	bFrameRateIndependent = bInFrameRateIndependent;
	bEnableAudio = bInEnableAudio;
	// A size below 1 is taken from the first frame and checked when the writer opens; a side beyond what
	// H.264 encodes is refused in any case.
	if (Width > MaxEncodableSide || Height > MaxEncodableSide || (Width >= 1 && Height >= 1 && !IsEncodableSize(Width, Height)))
	{
		return false;
	}

	OutputPath = OutFilename.Equals(TEXT("%auto%"), ESearchCase::IgnoreCase) ? MakeAutomaticOutputName() : OutFilename;
	if (OutputPath.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		return false;
	}
	OutputPath = WithRecordingEnding(OutputPath, TEXT(".mp4"));

	LastSecondsToRecord = InLastSecondsToRecord;
	bLastSecondsMode.exchange(InLastSecondsToRecord > 0.f ? 1 : 0);
	VideoRing.SetWindow(InLastSecondsToRecord);
	AudioRing.SetWindow(InLastSecondsToRecord);
	VideoBaseTimestamp = -1;
	AudioBaseTimestamp = -1;

	if (bEnableAudio)
	{
		FAudioDevice* AudioDevice = GEngine ? GEngine->GetMainAudioDeviceRaw() : nullptr;
		if (!AudioDevice)
		{
			AudioSampleRate = -1;
			return false;
		}
		AudioSampleRate = AudioDevice->GetPlatformSettings().SampleRate;
		if (AudioSampleRate != 44100 && AudioSampleRate != 48000)
		{
			return false;
		}
	}

	if (!PrepareOutputPath(OutputPath, TEXT(".mp4")))
	{
		return false;
	}

	bOpenPending = true;
	return true;
}

bool FRuntimeVideoEncoder::StartEncoder()
{
	FScopeLock Lock(&CriticalSection);
	FramesWritten = 0;
	bRunning.exchange(1);
	return true;
}

void FRuntimeVideoEncoder::PushVideoFrame(FCapturedVideoFrame& Frame)
{
	if (bStopping.load() || !bRunning.load())
	{
		return;
	}
	VideoRing.Push(Frame);
	if (!bLastSecondsMode.load())
	{
		WakeEvent->Trigger();
	}
}

void FRuntimeVideoEncoder::PushAudio(const FCapturedAudioPacket& Packet)
{
	if (!HasAudioSupport() || bStopping.load() || !bRunning.load())
	{
		return;
	}
	AudioRing.Push(Packet);
	// The thread sleeps while both rings are empty; once the writer is open a packet wakes it as a frame does, so
	// it takes each one as soon as it arrives. Until then packets wait in the ring for the first frame, which
	// opens the writer: woken earlier, the thread would take them with nothing open and the sound would start
	// late.
	if (!bLastSecondsMode.load() && bWriterOpen.load())
	{
		WakeEvent->Trigger();
	}
}

bool FRuntimeVideoEncoder::StopEncoder()
{
	FScopeLock Lock(&CriticalSection);
	if (!bRunning.load())
	{
		return true;
	}
	bStopping.exchange(1);
	bPaused.exchange(0);

	while (!VideoRing.IsEmpty() && !bFinished.load())
	{
		WakeEvent->Trigger();
		FPlatformProcess::Sleep(0.03f);
	}
	while (bEnableAudio && HasAudioSupport() && !AudioRing.IsEmpty() && !bFinished.load())
	{
		WakeEvent->Trigger();
		FPlatformProcess::Sleep(0.03f);
	}

	bRunning.exchange(0);
	EndThread();
	return true;
}

uint32 FRuntimeVideoEncoder::EncoderRun()
{
	for (;;)
	{
		if (bExitRequested.load())
		{
			return ResultOk;
		}
		WakeEvent->Wait();
		const uint32 Result = DrainQueues();
		if (Result != ResultOk)
		{
			bFinished.exchange(1);
			ReleaseWriter();
			return Result;
		}
		if (bWriterOpen.load() && FramesWritten > 0)
		{
			Finalize();
			ReleaseWriter();
		}
	}
}

uint32 FRuntimeVideoEncoder::DrainQueues()
{
	while (bRunning.load())
	{
		if (bPaused.load())
		{
			FPlatformProcess::Sleep(0.001f);
			continue;
		}

		FCapturedVideoFrame Frame;
		const bool bTookFrame = VideoRing.Pop(Frame);
		if (bTookFrame)
		{
			if (bLastSecondsMode.load()) RebaseOnFirst(VideoBaseTimestamp, Frame.Timestamp);
			if (!bWriterOpen.load() && bOpenPending)
			{
				if (Width < 1 || Height < 1)
				{
					Width = Frame.Width;
					Height = Frame.Height;
				}
				if (!TryOpenWriter())
				{
					bRunning.exchange(0);
					return ResultOpenFailed;
				}
			}
			if (bWriterOpen.load())
			{
				PrepareI420Buffer();
				if (!WriteVideo(Frame))
				{
					return ResultVideoFailed;
				}
				++FramesWritten;
			}
			// Written (or never to be): the next capture fills this memory again.
			FFramePixelPool::Get().Release(MoveTemp(Frame.Pixels));
		}

		bool bTookPacket = false;
		if (bEnableAudio && HasAudioSupport())
		{
			FCapturedAudioPacket Packet;
			bTookPacket = AudioRing.Pop(Packet);
			if (bTookPacket)
			{
				if (bLastSecondsMode.load()) RebaseOnFirst(AudioBaseTimestamp, Packet.Timestamp);
				if (bWriterOpen.load() && !WriteAudio(Packet))
				{
					return ResultAudioFailed;
				}
			}
		}

		// Both rings empty: nothing to do until a push or the stop triggers the event. A trigger between the
		// empty rings and the wait stays pending, so no item waits for the next one.
		if (!bTookFrame && !bTookPacket)
		{
			WakeEvent->Wait();
		}
	}
	return ResultOk;
}

bool FRuntimeVideoEncoder::TryOpenWriter()
{
	bOpenPending = false;
	const bool bOpened = IsEncodableSize(Width, Height) && OpenWriter();
	bWriterOpen.exchange(bOpened ? 1 : 0);
	if (!bOpened)
	{
		CloseWriter();
		bWriterOpen.exchange(0);
		I420Buffer.Empty();
		PlaneY = PlaneU = PlaneV = nullptr;
		return false;
	}
	return true;
}

void FRuntimeVideoEncoder::ReleaseWriter()
{
	CloseWriter();
	bWriterOpen.exchange(0);
	I420Buffer.Empty();
	PlaneY = PlaneU = PlaneV = nullptr;
	// The recording is over: the frames' memory kept for it goes back to the system.
	FFramePixelPool::Get().Empty();
}

void FRuntimeVideoEncoder::PrepareI420Buffer()
{
	// The writer opens only for encodable sizes; any other has no frame to convert into.
	if (!I420Buffer.IsEmpty() || !IsEncodableSize(Width, Height))
	{
		return;
	}
	const int64 LumaBytes = int64(Width) * Height;
	I420Buffer.SetNumZeroed(int32(I420Bytes(Width, Height)));
	uint8* Start = I420Buffer.GetData();
	PlaneY = Start;
	StrideY = Width;
	PlaneU = Start + LumaBytes;
	StrideU = (Width + 1) / 2;
	PlaneV = Start + (LumaBytes * 5) / 4;
	StrideV = (Width + 1) / 2;
}
