#include "VarivuvUvavoDuvevede.h"

UVarivuvUvavoDuvevede::UVarivuvUvavoDuvevede() : RecorderLock(MakeUnique<FCriticalSection>()) {}

UVarivuvUvavoDuvevede::~UVarivuvUvavoDuvevede() = default;

// The recording paths arrive with the capture and encoder code; until then every operation reports failure.

bool UVarivuvUvavoDuvevede::CaptureSingleFrame() { return false; }

bool UVarivuvUvavoDuvevede::EncodeCircularBufferToVideo(const FString& OutputBasePath) { return false; }

UTextureRenderTarget2D* UVarivuvUvavoDuvevede::GetCameraPreviewRenderTarget() { return nullptr; }

FString UVarivuvUvavoDuvevede::GetLastRecordingFilepath() const { return FString(); }

const FString UVarivuvUvavoDuvevede::GetPluginResourcesDirectory() const { return FString(); }

bool UVarivuvUvavoDuvevede::IsRecordingInProgress() const { return false; }

void UVarivuvUvavoDuvevede::MakeScreenshot(const FString& OutFilename, bool bShowUI) {}

UTextureRenderTarget2D* UVarivuvUvavoDuvevede::StartCameraPreview(UCameraComponent* InCamera, int32 TargetFPS, int32 Width, int32 Height)
{
	return nullptr;
}

bool UVarivuvUvavoDuvevede::StartRecording(const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height,
	FRuntimeEncoderSettings EncoderSettings, bool bRecordUI, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingCamera(UCameraComponent* Camera, const FString& OutFilename, int32 TargetFPS, int32 Width,
	int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix, float ScreenPercentage,
	ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial, FRuntimeSelectiveRenderingSettings SelectiveRenderingSettings)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingCameraWithPreset(UCameraComponent* Camera, ERuntimeRecordingPreset Preset, const FString& OutFilename,
	ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingCineCamera(UCineCameraComponent* Camera, const FString& OutFilename, int32 TargetFPS, int32 Width,
	int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix, float ScreenPercentage,
	ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial, FRuntimeSelectiveRenderingSettings SelectiveRenderingSettings)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingCineCameraWithPreset(UCineCameraComponent* Camera, ERuntimeRecordingPreset Preset,
	const FString& OutFilename, ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingMultipleCameras(const TArray<UCameraComponent*>& Cameras, const TArray<ERenderChannel>& RenderChannels,
	const TArray<UMaterialInterface*>& CustomPostProcessMaterials, const TArray<FRuntimeSelectiveRenderingSettings>& SelectiveRenderingSettingsArray,
	const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording,
	bool bFrameRateIndependent, bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix,
	float ScreenPercentage)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingRenderTarget(UTextureRenderTarget2D* RenderTarget, const FString& OutFilename, int32 TargetFPS,
	int32 Width, int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingRenderTargetWithPreset(UTextureRenderTarget2D* RenderTarget, ERuntimeRecordingPreset Preset,
	const FString& OutFilename)
{
	return false;
}

bool UVarivuvUvavoDuvevede::StartRecordingWithPreset(ERuntimeRecordingPreset Preset, const FString& OutFilename, bool bRecordUI)
{
	return false;
}

void UVarivuvUvavoDuvevede::StopCameraPreview() {}

void UVarivuvUvavoDuvevede::StopRecording(FLatentActionInfo LatentInfo, UObject* WorldContextObject) {}

void UVarivuvUvavoDuvevede::StopRecording_NativeAPI() {}
