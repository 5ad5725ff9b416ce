// The recorder's viewport recordings (the game's picture, with or without its widgets) and screenshots.
#include "VarivuvUvavoDuvevede.h"
#include "Camera/CameraComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "HAL/PlatformMisc.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/ScopeLock.h"
#include "RuntimeFrameSource.h"
#include "RuntimeVideoEncoder.h"
#include "Slate/SceneViewport.h"
#include "UnrealClient.h"
#include "ViewportFrameSource.h"
#include "ViewportWithUIFrameSource.h"

namespace
{
// The viewport's own frames have the game viewport's size, whatever size the recording asks for, and their
// source learns it only from the next rendered frame: a window too small to make a frame of is refused here.
bool CanRecordGameViewport()
{
	const UGameEngine* GameEngine = Cast<UGameEngine>(GEngine);
	const TSharedPtr<FSceneViewport> Viewport = GameEngine ? GameEngine->SceneViewport : nullptr;
	if (!Viewport) return true;
	return FRuntimeVideoEncoder::IsEncodableFrameSize(Viewport->GetSize());
}
} // namespace

TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> UVarivuvUvavoDuvevede::MakeViewportSource(int32 Width, int32 Height, bool bRecordUI)
{
	// The two sources read different pictures: with widgets, the game window's back buffer;
	// without them, a copy of the rendered scene, which pays no regard to Width and Height.
	if (bRecordUI) return MakeShared<FViewportWithUIFrameSource>(Width, Height);
	return MakeShared<FViewportFrameSource>(Width, Height);
}

bool UVarivuvUvavoDuvevede::StartRecording(const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height,
	FRuntimeEncoderSettings EncoderSettings, bool bRecordUI, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix)
{
	// A head-mounted display shows no viewport worth recording: record what the player's camera sees instead.
	if (FPlatformMisc::GetDeviceMakeAndModel().Contains(TEXT("Oculus"), ESearchCase::IgnoreCase, ESearchDir::FromStart))
	{
		APlayerController* Controller = UGameplayStatics::GetPlayerController(GetWorld(), 0);
		APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
		UCameraComponent* Camera = Pawn ? Pawn->FindComponentByClass<UCameraComponent>() : nullptr;
		if (!Camera) return false;
		return StartRecordingCamera(Camera, OutFilename, TargetFPS, Width, Height, EncoderSettings, bEnableAudioRecording, bFrameRateIndependent,
			bAllowManualCaptureOnly, LastSecondsToRecord, false, nullptr, 100.0f, ERenderChannel::Default, nullptr,
			FRuntimeSelectiveRenderingSettings());
	}

	FScopeLock Lock(RecorderLock.get());
	if (!bRecordUI && !CanRecordGameViewport()) return false;
	FRecordingRequest Request = MakeRequest(OutFilename, TargetFPS, Width, Height, EncoderSettings, bEnableAudioRecording, bFrameRateIndependent,
		bAllowManualCaptureOnly, LastSecondsToRecord, bPostponeEncoding, InSubmix);
	return RunStartSequence(Request, [&] { return MakeViewportSource(Width, Height, bRecordUI); });
}

bool UVarivuvUvavoDuvevede::StartRecordingWithPreset(ERuntimeRecordingPreset Preset, const FString& OutFilename, bool bRecordUI)
{
	int32 TargetFPS = -1, Width = -1, Height = -1;
	FRuntimeEncoderSettings EncoderSettings;
	float ScreenPercentage = 100.0f;
	// Has to run before StartRecording, which receives the rate, size and encoder settings from
	// these variables.
	ResolvePreset(Preset, TargetFPS, Width, Height, EncoderSettings, ScreenPercentage);
	// What the preset leaves open is fixed here: audio is on, while frame-rate independence,
	// manual capture and postponed encoding are off, and no submix is named.
	return StartRecording(OutFilename, TargetFPS, Width, Height, EncoderSettings, bRecordUI, true, false, false, -1.0f, false, nullptr);
}

void UVarivuvUvavoDuvevede::MakeScreenshot(const FString& OutFilename, bool bShowUI)
{
	// This only files a request. The engine takes the picture when a viewport is next drawn, so
	// the file need not exist when the call returns. The first false keeps the engine from adding
	// a suffix to the name.
	FScreenshotRequest::RequestScreenshot(OutFilename, bShowUI, false, false);
}
