// The recording subsystem: one per engine. Content starts and stops recordings, previews and screenshots here.
#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "Engine/LatentActionManager.h"
#include "HAL/CriticalSection.h"
#include "RuntimeEncoderSettings.h"
#include "RuntimeSelectiveRenderingSettings.h"
#include "Subsystems/EngineSubsystem.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"

#include <atomic>
#include <mutex>
#include "VarivuvUvavoDuvevede.generated.h"

class AActor;
class FAudioFrameGrabber;
class FRuntimeFrameGrabber;
class IRuntimeFrameSource;
class IRuntimeVideoEncoder;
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

	// The frame rate, size, encoder settings and screen percentage of a preset. Custom (and any value outside
	// the table) writes nothing, so the caller's starting values stay.
	static void ResolvePreset(ERuntimeRecordingPreset Preset, int32& OutTargetFPS, int32& OutWidth, int32& OutHeight,
		FRuntimeEncoderSettings& OutEncoderSettings, float& OutScreenPercentage);

	void Deinitialize() override;

private:
	// What one start operation asks for, filled on its stack.
	struct FRecordingRequest
	{
		FString OutFilename;
		int32 TargetFPS = 0;
		// CreateEncoder rounds both down to even when either is odd.
		int32 Width = 0;
		int32 Height = 0;
		FRuntimeEncoderSettings EncoderSettings;
		// Manual capture always times frames by count, so it forces this on.
		bool bFrameRateIndependent = false;
		bool bAllowManualCaptureOnly = false;
		// Off under manual capture.
		bool bEnableAudioRecording = false;
		// 0 or less: the whole recording goes to a file.
		float LastSecondsToRecord = 0.f;
		bool bPostponeEncoding = false;
		// Null: the main submix.
		USoundSubmix* InSubmix = nullptr;
	};
	static FRecordingRequest MakeRequest(const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height,
		const FRuntimeEncoderSettings& EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
		bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix);
	// A preset start's request: the preset's rate, size and encoder settings, with the main submix's sound and no
	// window on the last seconds. OutWidth, OutHeight and OutScreenPercentage receive the preset's values.
	static FRecordingRequest MakePresetRequest(ERuntimeRecordingPreset Preset, const FString& OutFilename, int32& OutWidth,
		int32& OutHeight, float& OutScreenPercentage);

	// Game thread, under the lock: chooses, makes and sets up the encoder. False leaves Encoder as the start
	// sequence must clear it.
	bool CreateEncoder(FRecordingRequest& Request);
	// Game thread, under the lock: starts the grabber on Source, the listener, the encoder and the pump.
	bool StartCapture(const FRecordingRequest& Request, TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> Source);
	// The rest of every start after its checks: request, encoder, frame source, capture. MakeSource runs after
	// CreateEncoder and gets the caller's sizes.
	bool RunStartSequence(FRecordingRequest& Request, const TFunction<TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe>()>& MakeSource);
	// Pump thread. Self is this recorder, taken on the game thread.
	void PumpFrames(TWeakObjectPtr<UVarivuvUvavoDuvevede> Self);
	// Game thread, a later frame: the end of a latent stop.
	void FinishLatentStop(const FLatentActionInfo& LatentInfo, const TWeakObjectPtr<UObject>& CallbackTarget, bool bContextUsable);
	// Resumes the latent node through CallbackTarget, a weak reference taken while the stop was called.
	static void CompleteLatentAction(const FLatentActionInfo& LatentInfo, const TWeakObjectPtr<UObject>& CallbackTarget);
	static TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> MakeRenderTargetSource(UTextureRenderTarget2D* RenderTarget, int32 Width, int32 Height);
	static TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> MakeCameraSource(UCameraComponent* Camera, int32 Width, int32 Height,
		float ScreenPercentage, ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial, int32 TargetFPS,
		const TArray<AActor*>& ShowOnlyActors, const TArray<AActor*>& HiddenActors);
	static TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> MakeMultiCameraSource(const TArray<UCameraComponent*>& Cameras, int32 Columns,
		int32 Rows, int32 TileWidth, int32 TileHeight, float ScreenPercentage, const TArray<ERenderChannel>& RenderChannels, int32 TargetFPS,
		const TArray<UMaterialInterface*>& CustomPostProcessMaterials,
		const TArray<FRuntimeSelectiveRenderingSettings>& SelectiveRenderingSettingsArray);
	// The camera and cine-camera starts after the choice of their request: the checks and the camera source.
	bool StartCameraRecording(UCameraComponent* Camera, FRecordingRequest& Request, int32 Width, int32 Height, float ScreenPercentage,
		ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial, const FRuntimeSelectiveRenderingSettings& Selective);
	bool StartCameraRecordingWithPreset(UCameraComponent* Camera, ERuntimeRecordingPreset Preset, const FString& OutFilename,
		ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial);
	// The viewport with the widgets over it when bRecordUI is set, the game's picture alone otherwise.
	static TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> MakeViewportSource(int32 Width, int32 Height, bool bRecordUI);

	// Read and written atomically: the pump clears it while game-thread calls may use it. Every call into the
	// encoder goes through a reference of its own, taken with GetEncoder.
	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> GetEncoder() const;
	void SetEncoder(TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> NewEncoder);

	mutable std::mutex EncoderSlotMutex;
	TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> Encoder;
	// The current or last recording's grabber; replaced only by StartCapture while no recording runs.
	TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> FrameGrabber;
	// The process-wide submix listener; not owned.
	FAudioFrameGrabber* AudioListener = nullptr;
	// A recording is in progress: on at the end of a successful start, off once the pump has returned.
	std::atomic<int32> bIsRecording{0};
	// Counts successful starts, so that a stop task clears bIsRecording only for the recording it stopped.
	std::mutex RecordingSerialMutex;
	uint32 RecordingSerial = 0;
	// The pump's only stop signal.
	std::atomic<int32> bPumpRunning{0};
	// Completes when the pump loop has returned (the file is final).
	TFuture<void> PumpFuture;
	// The latest latent stop's task: completes once it has cleared bIsRecording and posted the finish.
	TFuture<void> StopTaskFuture;
	// Held around every start operation; recursive for its holder.
	TUniquePtr<FCriticalSection> RecorderLock;
	FString LastRecordingFilepath;
	TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> PreviewSource;
	TWeakObjectPtr<UCameraComponent> PreviewCamera;
};
