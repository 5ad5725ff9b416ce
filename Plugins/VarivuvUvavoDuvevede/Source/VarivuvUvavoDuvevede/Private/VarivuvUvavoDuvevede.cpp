#include "VarivuvUvavoDuvevede.h"
#include "Async/Async.h"
#include "AudioFrameGrabber.h"
#include "BufferOnlyVideoEncoder.h"
#include "CoreGlobals.h"
#include "EncoderFactory.h"
#include "EvenSize.h"
#include "MediaFoundationVideoEncoder.h"
#include "RecorderTicks.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "IRuntimeVideoEncoder.h"
#include "Misc/ScopeLock.h"
#include "RenderTargetFrameSource.h"
#include "RuntimeFrameGrabber.h"
#include "RuntimeFrameSource.h"
#include "UObject/Class.h"

UVarivuvUvavoDuvevede::UVarivuvUvavoDuvevede() : RecorderLock(MakeUnique<FCriticalSection>()) {}

UVarivuvUvavoDuvevede::~UVarivuvUvavoDuvevede() = default;

// ---- presets ------------------------------------------------------------------------------------------------

void UVarivuvUvavoDuvevede::ResolvePreset(ERuntimeRecordingPreset Preset, int32& OutTargetFPS, int32& OutWidth, int32& OutHeight,
	FRuntimeEncoderSettings& OutEncoderSettings, float& OutScreenPercentage)
{
	struct FPresetRow
	{
		int32 FPS, Width, Height, Bitrate;
		ERuntimeEncoderProfile Profile;
		ERuntimeEncoderRCMode RCMode;
		int32 Quality, QualityVsSpeed;
		bool bLowLatency;
		int32 KeyframeInterval;
	};
	using P = ERuntimeEncoderProfile;
	using R = ERuntimeEncoderRCMode;
	static const FPresetRow Rows[] = {
		{30, 1920, 1080, 20000000, P::Profile_High, R::RC_Quality, 80, 80, false, 10},   // DefaultQuality
		{60, 1920, 1080, 40000000, P::Profile_High, R::RC_Quality, 95, 100, false, 15},  // HighQuality
		{30, 1280, 720, 10000000, P::Profile_Main, R::RC_Bitrate, 70, 50, true, 5},      // Performance
		{30, 2560, 1440, 35000000, P::Profile_High, R::RC_Quality, 85, 85, false, 10},   // Quality2K
		{60, 2560, 1440, 70000000, P::Profile_High, R::RC_Quality, 90, 95, false, 15},   // Quality2K_60FPS
		{30, 3840, 2160, 80000000, P::Profile_High, R::RC_Quality, 90, 90, false, 12},   // Quality4K
		{60, 3840, 2160, 150000000, P::Profile_High, R::RC_Quality, 95, 100, false, 15}, // Quality4K_60FPS
	};
	const int32 Index = int32(Preset);
	if (Index < 0 || Index >= int32(UE_ARRAY_COUNT(Rows))) return;
	const FPresetRow& Row = Rows[Index];
	OutTargetFPS = Row.FPS;
	OutWidth = Row.Width;
	OutHeight = Row.Height;
	OutEncoderSettings.VideoBitrate = Row.Bitrate;
	OutEncoderSettings.Profile = Row.Profile;
	OutEncoderSettings.RCMode = Row.RCMode;
	OutEncoderSettings.TargetQuality = Row.Quality;
	OutEncoderSettings.WIN_QualityVsSpeed = Row.QualityVsSpeed;
	OutEncoderSettings.WIN_bUseLowLatencyEncoding = Row.bLowLatency;
	OutEncoderSettings.KEYFRAME_INTERVAL = Row.KeyframeInterval;
	OutScreenPercentage = 100.0f;
}

const FString UVarivuvUvavoDuvevede::GetPluginResourcesDirectory() const
{
	TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("VarivuvUvavoDuvevede"));
	return Plugin ? Plugin->GetBaseDir() / TEXT("Resources") : FString();
}

// ---- state and queries --------------------------------------------------------------------------------------

TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> UVarivuvUvavoDuvevede::GetEncoder() const
{
	std::lock_guard<std::mutex> Lock(EncoderSlotMutex);
	return Encoder;
}

void UVarivuvUvavoDuvevede::SetEncoder(TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> NewEncoder)
{
	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> Old;
	{
		std::lock_guard<std::mutex> Lock(EncoderSlotMutex);
		Old = MoveTemp(Encoder);
		Encoder = MoveTemp(NewEncoder);
	}
	// The old encoder (normally its last reference) is destroyed outside the slot's lock.
}

bool UVarivuvUvavoDuvevede::IsRecordingInProgress() const { return bIsRecording.load() != 0; }

FString UVarivuvUvavoDuvevede::GetLastRecordingFilepath() const { return LastRecordingFilepath; }

bool UVarivuvUvavoDuvevede::CaptureSingleFrame()
{
	if (bIsRecording.load() == 0 || !FrameGrabber) return false;
	FrameGrabber->RequestCapture();
	return true;
}

bool UVarivuvUvavoDuvevede::EncodeCircularBufferToVideo(const FString& OutputBasePath)
{
	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> Current = GetEncoder();
	if (!Current || bIsRecording.load() == 0) return false;
	return Current->EncodeRingBufferToFile(OutputBasePath);
}

// ---- the start sequence -------------------------------------------------------------------------------------

UVarivuvUvavoDuvevede::FRecordingRequest UVarivuvUvavoDuvevede::MakeRequest(const FString& OutFilename, int32 TargetFPS, int32 Width,
	int32 Height, const FRuntimeEncoderSettings& EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix)
{
	FRecordingRequest Request;
	Request.OutFilename = OutFilename;
	Request.TargetFPS = TargetFPS;
	Request.Width = Width;
	Request.Height = Height;
	Request.EncoderSettings = EncoderSettings;
	Request.bFrameRateIndependent = bFrameRateIndependent || bAllowManualCaptureOnly;
	Request.bAllowManualCaptureOnly = bAllowManualCaptureOnly;
	Request.bEnableAudioRecording = bAllowManualCaptureOnly ? false : bEnableAudioRecording;
	Request.LastSecondsToRecord = LastSecondsToRecord;
	Request.bPostponeEncoding = bPostponeEncoding;
	Request.InSubmix = InSubmix;
	return Request;
}

bool UVarivuvUvavoDuvevede::CreateEncoder(FRecordingRequest& Request)
{
	if (GetEncoder()) return false;

	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> NewEncoder;
	// NaN is no window, like 0 and below: only a positive number of seconds asks for the buffer.
	if (!(Request.LastSecondsToRecord > 0.f) || Request.bPostponeEncoding)
	{
		NewEncoder = CreateEncoderForGPU();
		if (!NewEncoder) return false;
	}
	else
	{
		// Its last seconds are written out through an encoder from the factory: where the factory makes none,
		// they could never be saved.
		if (!CanCreateEncoderForGPU()) return false;
		NewEncoder = MakeShared<FBufferOnlyVideoEncoder>();
	}
	SetEncoder(NewEncoder);

	if (Request.Width % 2 != 0 || Request.Height % 2 != 0)
	{
		Request.Width = RoundDownToEven(Request.Width);
		Request.Height = RoundDownToEven(Request.Height);
	}
	if (!NewEncoder->SetupEncoder(Request.Width, Request.Height, Request.TargetFPS, Request.EncoderSettings, Request.bFrameRateIndependent,
			Request.bEnableAudioRecording, Request.LastSecondsToRecord, Request.OutFilename))
	{
		SetEncoder(nullptr);
		return false;
	}
	NewEncoder->SetPaused(Request.bPostponeEncoding);
	LastRecordingFilepath = NewEncoder->GetOutputPath();
	return true;
}

bool UVarivuvUvavoDuvevede::StartCapture(const FRecordingRequest& Request, TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> Source)
{
	if (bIsRecording.load() != 0) return false;

	FrameGrabber = MakeShared<FRuntimeFrameGrabber>(MoveTemp(Source), Request.TargetFPS);
	AudioListener = FAudioFrameGrabber::GetAudioListener(Request.InSubmix);

	// Frames and sound count their timestamps from one origin, so that the file keeps them in step.
	const int64 TimeOrigin = PlatformTimeInTicks();
	bool bStarted = FrameGrabber->Start(Request.bAllowManualCaptureOnly, TimeOrigin);
	if (bStarted && Request.bEnableAudioRecording) bStarted = AudioListener->Start(TimeOrigin);
	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> Current = GetEncoder();
	if (bStarted) bStarted = Current && Current->StartEncoder();
	if (!bStarted)
	{
		bIsRecording.exchange(0);
		return false;
	}

	// On before the pump runs, so that a pump that ends at once leaves it off rather than being overtaken.
	{
		std::lock_guard<std::mutex> Lock(RecordingSerialMutex);
		++RecordingSerial;
		bIsRecording.exchange(1);
	}
	bPumpRunning.exchange(1);
	PumpFuture = AsyncThread([this, Self = TWeakObjectPtr<UVarivuvUvavoDuvevede>(this)] { PumpFrames(Self); });

	OnRecordingStarted.Broadcast();
	return true;
}

bool UVarivuvUvavoDuvevede::RunStartSequence(
	FRecordingRequest& Request, const TFunction<TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe>()>& MakeSource)
{
	// A failed CreateEncoder has released the encoder it made, and only that one.
	if (!CreateEncoder(Request)) return false;
	TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> Source = MakeSource();
	// A source that already knows its size shows whether it can make frames at all: a side that rounds down to
	// nothing (1 pixel) or beyond what H.264 encodes would leave the recording without a file.
	const FIntPoint Size = Source ? Source->GetFrameSize() : FIntPoint(0, 0);
	if (Size.X >= 1 && Size.Y >= 1 && !FRuntimeVideoEncoder::IsEncodableFrameSize(Size))
	{
		SetEncoder(nullptr);
		return false;
	}
	const bool bStarted = StartCapture(Request, MoveTemp(Source)) && bIsRecording.load() != 0;
	if (!bStarted) SetEncoder(nullptr);
	return bStarted;
}

// ---- the pump -----------------------------------------------------------------------------------------------

void UVarivuvUvavoDuvevede::PumpFrames(TWeakObjectPtr<UVarivuvUvavoDuvevede> Self)
{
	// The pump's own references for the whole run: the slot may be cleared under it only by itself.
	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> PumpEncoder = GetEncoder();
	TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber = FrameGrabber;
	FAudioFrameGrabber* Listener = AudioListener;
	if (!PumpEncoder) return;

	bool bEndedByItself = false;
	// This recording's sound: the listener is shared, and what it holds outside a recording with sound is not ours.
	bool bWithSound = false;
	while (bPumpRunning.load() != 0)
	{
		if (PumpEncoder->IsFinished())
		{
			bEndedByItself = true;
			break;
		}
		if (Grabber && Grabber->IsCapturing())
		{
			FCapturedVideoFrame Frame;
			while (Grabber->PopFrame(Frame)) PumpEncoder->PushVideoFrame(Frame);
		}
		if (Listener && Listener->IsListening())
		{
			bWithSound = true;
			FCapturedAudioPacket Packet;
			if (Listener->Pop(Packet)) PumpEncoder->PushAudio(Packet);
		}
		FPlatformProcess::Sleep(0.001f);
	}

	if (!bEndedByItself)
	{
		// A stop hands on the grabber's last captures while it stops it on the game thread; the sound stopped
		// before. Both queues are final once the grabber no longer captures.
		while (Grabber && Grabber->IsCapturing()) FPlatformProcess::Sleep(0.001f);
		FCapturedVideoFrame Frame;
		while (Grabber && Grabber->PopFrame(Frame)) PumpEncoder->PushVideoFrame(Frame);
		FCapturedAudioPacket Packet;
		while (bWithSound && Listener->Pop(Packet)) PumpEncoder->PushAudio(Packet);
	}
	PumpEncoder->StopEncoder();
	// A failure while a stop drains the rings is the stop's to report: its own clear follows.
	if (bEndedByItself && PumpEncoder->IsFinished()) bIsRecording.exchange(0);
	if (bEndedByItself)
	{
		// Nothing reads the grabber's and the listener's queues any more: stop them on the game thread, where
		// they are stopped in every other case, unless a new recording has taken them over by then.
		AsyncTask(ENamedThreads::GameThread, [Self, Grabber]() {
			UVarivuvUvavoDuvevede* Recorder = Self.Get();
			if (!Recorder || Recorder->bIsRecording.load() != 0 || Recorder->FrameGrabber != Grabber) return;
			if (Recorder->AudioListener) Recorder->AudioListener->Stop();
			if (Grabber) Grabber->Stop();
		});
	}
	SetEncoder(nullptr);
	PumpEncoder.Reset();
}

// ---- stops --------------------------------------------------------------------------------------------------

void UVarivuvUvavoDuvevede::StopRecording(FLatentActionInfo LatentInfo, UObject* WorldContextObject)
{
	const bool bContextUsable = WorldContextObject && !WorldContextObject->IsGarbage();
	const TWeakObjectPtr<UObject> CallbackTarget(LatentInfo.CallbackTarget);
	if (bIsRecording.load() == 0 || bPumpRunning.load() == 0)
	{
		if (bContextUsable) CompleteLatentAction(LatentInfo, CallbackTarget);
		return;
	}

	bPumpRunning.exchange(0);
	if (AudioListener) AudioListener->Stop();
	if (FrameGrabber) FrameGrabber->Stop();

	TFuture<void> Pump = PumpFuture;
	TWeakObjectPtr<UVarivuvUvavoDuvevede> Self(this);
	uint32 StoppedSerial;
	{
		std::lock_guard<std::mutex> Lock(RecordingSerialMutex);
		StoppedSerial = RecordingSerial;
	}
	StopTaskFuture = Async(EAsyncExecution::Thread, [this, Self, Pump, StoppedSerial, LatentInfo, CallbackTarget, bContextUsable]() {
		if (Pump.IsValid()) Pump.Wait();
		{
			// Once the pump is done a new recording may start before this line; it keeps its flag.
			std::lock_guard<std::mutex> Lock(RecordingSerialMutex);
			if (RecordingSerial == StoppedSerial) bIsRecording.exchange(0);
		}
		AsyncTask(ENamedThreads::GameThread, [Self, LatentInfo, CallbackTarget, bContextUsable]() {
			if (UVarivuvUvavoDuvevede* Recorder = Self.Get()) Recorder->FinishLatentStop(LatentInfo, CallbackTarget, bContextUsable);
		});
	});
	if (IsEngineExitRequested()) StopTaskFuture.Wait();
}

void UVarivuvUvavoDuvevede::FinishLatentStop(const FLatentActionInfo& LatentInfo, const TWeakObjectPtr<UObject>& CallbackTarget, bool bContextUsable)
{
	OnRecordingFinished.Broadcast();
	if (bContextUsable) CompleteLatentAction(LatentInfo, CallbackTarget);
}

void UVarivuvUvavoDuvevede::CompleteLatentAction(const FLatentActionInfo& LatentInfo, const TWeakObjectPtr<UObject>& CallbackTarget)
{
	UObject* Target = CallbackTarget.Get();
	if (!Target) return;
	UFunction* Function = Target->FindFunction(LatentInfo.ExecutionFunction);
	if (!Function || Function->IsGarbage() || LatentInfo.Linkage == -1) return;
	// The record is the parameter block: its first field, Linkage, is the function's one parameter.
	FLatentActionInfo Parms = LatentInfo;
	Target->ProcessEvent(Function, &Parms);
}

void UVarivuvUvavoDuvevede::StopRecording_NativeAPI()
{
	if (bIsRecording.load() == 0) return;
	if (AudioListener) AudioListener->Stop();
	if (FrameGrabber) FrameGrabber->Stop();
	bPumpRunning.exchange(0);
	if (PumpFuture.IsValid()) PumpFuture.Wait();
	bIsRecording.exchange(0);
}

void UVarivuvUvavoDuvevede::Deinitialize()
{
	StopRecording(FLatentActionInfo(-1, -1, TEXT(""), nullptr), nullptr);
	// A stop already under way (a latent stop just before the exit) is still writing the file: the subsystem
	// goes only once the file is final and the stop task is done with it.
	if (PumpFuture.IsValid()) PumpFuture.Wait();
	if (StopTaskFuture.IsValid()) StopTaskFuture.Wait();
	OnRecordingStarted.Clear();
	OnRecordingFinished.Clear();
}

// ---- render-target recordings -------------------------------------------------------------------------------

TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> UVarivuvUvavoDuvevede::MakeRenderTargetSource(
	UTextureRenderTarget2D* RenderTarget, int32 Width, int32 Height)
{
	return MakeShared<FRenderTargetFrameSource>(RenderTarget, Width, Height);
}

bool UVarivuvUvavoDuvevede::StartRecordingRenderTarget(UTextureRenderTarget2D* RenderTarget, const FString& OutFilename, int32 TargetFPS,
	int32 Width, int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix)
{
	FScopeLock Lock(RecorderLock.get());
	FRecordingRequest Request = MakeRequest(OutFilename, TargetFPS, Width, Height, EncoderSettings, bEnableAudioRecording, bFrameRateIndependent,
		bAllowManualCaptureOnly, LastSecondsToRecord, bPostponeEncoding, InSubmix);
	return RunStartSequence(Request, [&] { return MakeRenderTargetSource(RenderTarget, Width, Height); });
}

bool UVarivuvUvavoDuvevede::StartRecordingRenderTargetWithPreset(UTextureRenderTarget2D* RenderTarget, ERuntimeRecordingPreset Preset,
	const FString& OutFilename)
{
	int32 Width = -1, Height = -1;
	float ScreenPercentage = 100.0f;
	FScopeLock Lock(RecorderLock.get());
	FRecordingRequest Request = MakePresetRequest(Preset, OutFilename, Width, Height, ScreenPercentage);
	return RunStartSequence(Request, [&] { return MakeRenderTargetSource(RenderTarget, Width, Height); });
}

UVarivuvUvavoDuvevede::FRecordingRequest UVarivuvUvavoDuvevede::MakePresetRequest(ERuntimeRecordingPreset Preset, const FString& OutFilename,
	int32& OutWidth, int32& OutHeight, float& OutScreenPercentage)
{
	int32 TargetFPS = -1;
	FRuntimeEncoderSettings EncoderSettings;
	ResolvePreset(Preset, TargetFPS, OutWidth, OutHeight, EncoderSettings, OutScreenPercentage);
	return MakeRequest(OutFilename, TargetFPS, OutWidth, OutHeight, EncoderSettings, true, false, false, -1.0f, false, nullptr);
}
