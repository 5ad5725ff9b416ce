// The recording subsystem: one per engine. Content starts and stops recordings, previews and screenshots here.
#pragma once

#include "CoreMinimal.h"
#include "Engine/LatentActionManager.h"
#include "HAL/CriticalSection.h"
#include "RuntimeEncoderSettings.h"
#include "RuntimeSelectiveRenderingSettings.h"
#include "Subsystems/EngineSubsystem.h"
#include "UObject/ScriptDelegates.h"
#include "VarivuvUvavoDuvevede.generated.h"

class UCameraComponent;
class UCineCameraComponent;
class UMaterialInterface;
class USoundSubmix;
class UTextureRenderTarget2D;

// Named frame rate, size and encoder settings.
UENUM(BlueprintType)
enum class ERuntimeRecordingPreset : uint8
{
	DefaultQuality,
	HighQuality,
	Performance,
	Quality2K,
	Quality2K_60FPS,
	Quality4K,
	Quality4K_60FPS,
	Custom
};

UCLASS()
class VARIVUVUVAVODUVEVEDE_API UVarivuvUvavoDuvevede : public UEngineSubsystem
{
	GENERATED_BODY()

public:
	DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnRuntimeRecordingEvent);

	UVarivuvUvavoDuvevede();
	~UVarivuvUvavoDuvevede() override;

	bool ShouldCreateSubsystem(UObject* Outer) const override { return true; }
	void Initialize(FSubsystemCollectionBase& Collection) override {}

	UFUNCTION(BlueprintCallable)
	bool CaptureSingleFrame();

	UFUNCTION(BlueprintCallable)
	bool EncodeCircularBufferToVideo(const FString& OutputBasePath);

	UFUNCTION(BlueprintCallable)
	UTextureRenderTarget2D* GetCameraPreviewRenderTarget();

	UFUNCTION(BlueprintCallable, BlueprintPure)
	FString GetLastRecordingFilepath() const;

	UFUNCTION(BlueprintCallable, BlueprintPure)
	const FString GetPluginResourcesDirectory() const;

	UFUNCTION(BlueprintCallable, BlueprintPure)
	bool IsRecordingInProgress() const;

	UFUNCTION(BlueprintCallable)
	void MakeScreenshot(const FString& OutFilename, bool bShowUI);

	UFUNCTION(BlueprintCallable)
	UTextureRenderTarget2D* StartCameraPreview(UCameraComponent* InCamera, int32 TargetFPS, int32 Width, int32 Height);

	UFUNCTION(BlueprintCallable)
	bool StartRecording(const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height, FRuntimeEncoderSettings EncoderSettings,
		bool bRecordUI, bool bEnableAudioRecording, bool bFrameRateIndependent, bool bAllowManualCaptureOnly,
		float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingCamera(UCameraComponent* Camera, const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height,
		FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent, bool bAllowManualCaptureOnly,
		float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix, float ScreenPercentage, ERenderChannel RenderChannel,
		UMaterialInterface* CustomPostProcessMaterial, FRuntimeSelectiveRenderingSettings SelectiveRenderingSettings);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingCameraWithPreset(UCameraComponent* Camera, ERuntimeRecordingPreset Preset, const FString& OutFilename,
		ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingCineCamera(UCineCameraComponent* Camera, const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height,
		FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent, bool bAllowManualCaptureOnly,
		float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix, float ScreenPercentage, ERenderChannel RenderChannel,
		UMaterialInterface* CustomPostProcessMaterial, FRuntimeSelectiveRenderingSettings SelectiveRenderingSettings);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingCineCameraWithPreset(UCineCameraComponent* Camera, ERuntimeRecordingPreset Preset, const FString& OutFilename,
		ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingMultipleCameras(const TArray<UCameraComponent*>& Cameras, const TArray<ERenderChannel>& RenderChannels,
		const TArray<UMaterialInterface*>& CustomPostProcessMaterials,
		const TArray<FRuntimeSelectiveRenderingSettings>& SelectiveRenderingSettingsArray, const FString& OutFilename, int32 TargetFPS,
		int32 Width, int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
		bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix, float ScreenPercentage);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingRenderTarget(UTextureRenderTarget2D* RenderTarget, const FString& OutFilename, int32 TargetFPS, int32 Width,
		int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
		bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingRenderTargetWithPreset(UTextureRenderTarget2D* RenderTarget, ERuntimeRecordingPreset Preset, const FString& OutFilename);

	UFUNCTION(BlueprintCallable)
	bool StartRecordingWithPreset(ERuntimeRecordingPreset Preset, const FString& OutFilename, bool bRecordUI);

	UFUNCTION(BlueprintCallable)
	void StopCameraPreview();

	UFUNCTION(BlueprintCallable, meta = (Latent, LatentInfo = "LatentInfo", WorldContext = "WorldContextObject"))
	void StopRecording(FLatentActionInfo LatentInfo, UObject* WorldContextObject);

	UFUNCTION(BlueprintCallable)
	void StopRecording_NativeAPI();

	UPROPERTY(BlueprintAssignable)
	FOnRuntimeRecordingEvent OnRecordingStarted;

	UPROPERTY(BlueprintAssignable)
	FOnRuntimeRecordingEvent OnRecordingFinished;

	UPROPERTY(BlueprintAssignable)
	FOnRuntimeRecordingEvent OnPreviewStarted;

	UPROPERTY(BlueprintAssignable)
	FOnRuntimeRecordingEvent OnPreviewStopped;

private:
	// Held around every start-recording operation.
	TUniquePtr<FCriticalSection> RecorderLock;
};
