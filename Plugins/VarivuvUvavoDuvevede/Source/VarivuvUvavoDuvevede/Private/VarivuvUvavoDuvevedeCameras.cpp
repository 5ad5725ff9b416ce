// The recorder's camera operations: one camera or cine camera, a grid of cameras, and the camera preview.
#include "VarivuvUvavoDuvevede.h"
#include "Camera/CameraComponent.h"
#include "CameraFrameSource.h"
#include "CameraGrid.h"
#include "CineCameraComponent.h"
#include "Misc/ScopeLock.h"
#include "MultiCameraFrameSource.h"

namespace
{
// The null test comes first, so IsGarbage is not called through a null pointer. IsGarbage then
// refuses a component that the engine has marked for destruction while the pointer to it is still
// set.
bool IsUsableCamera(const UCameraComponent* Camera) { return Camera && !Camera->IsGarbage(); }
} // namespace

// ---- sources ------------------------------------------------------------------------------------------------

TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> UVarivuvUvavoDuvevede::MakeCameraSource(UCameraComponent* Camera, int32 Width,
	int32 Height, float ScreenPercentage, ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial, int32 TargetFPS,
	const TArray<AActor*>& ShowOnlyActors, const TArray<AActor*>& HiddenActors)
{
	// The recording path passes the caller's own Width and Height, while CreateEncoder rounds only
	// the request's copies to even numbers. A width of 1281 therefore arrives here as 1281, and
	// the encoder is set up with 1280.
	return MakeShared<FCameraFrameSource>(
		Camera, Width, Height, ScreenPercentage, RenderChannel, CustomPostProcessMaterial, float(TargetFPS), ShowOnlyActors, HiddenActors);
}

TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe> UVarivuvUvavoDuvevede::MakeMultiCameraSource(const TArray<UCameraComponent*>& Cameras,
	int32 Columns, int32 Rows, int32 TileWidth, int32 TileHeight, float ScreenPercentage, const TArray<ERenderChannel>& RenderChannels,
	int32 TargetFPS, const TArray<UMaterialInterface*>& CustomPostProcessMaterials,
	const TArray<FRuntimeSelectiveRenderingSettings>& SelectiveRenderingSettingsArray)
{
	// TileWidth and TileHeight are the size of one camera's tile as FCameraGrid computed it, not
	// that of the whole picture.
	return MakeShared<FMultiCameraFrameSource>(Cameras, Columns, Rows, TileWidth, TileHeight, ScreenPercentage, RenderChannels,
		float(TargetFPS), CustomPostProcessMaterials, SelectiveRenderingSettingsArray);
}

// ---- one camera ---------------------------------------------------------------------------------------------

bool UVarivuvUvavoDuvevede::StartCameraRecording(UCameraComponent* Camera, FRecordingRequest& Request, int32 Width, int32 Height,
	float ScreenPercentage, ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial,
	const FRuntimeSelectiveRenderingSettings& Selective)
{
	// Takes no lock itself: both callers hold RecorderLock. Refusing here, ahead of
	// RunStartSequence, means that a bad camera or an empty file name leaves the encoder slot
	// untouched.
	if (!IsUsableCamera(Camera) || Request.OutFilename.IsEmpty()) return false;
	// RunStartSequence calls this lambda before it returns, and only once CreateEncoder has
	// succeeded, so a failed encoder costs no source. The captures are references to parameters,
	// so the lambda must not be kept beyond this call.
	return RunStartSequence(Request, [&] {
		return MakeCameraSource(Camera, Width, Height, ScreenPercentage, RenderChannel, CustomPostProcessMaterial, Request.TargetFPS,
			Selective.ShowOnlyActors, Selective.HiddenActors);
	});
}

bool UVarivuvUvavoDuvevede::StartRecordingCamera(UCameraComponent* Camera, const FString& OutFilename, int32 TargetFPS, int32 Width,
	int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix, float ScreenPercentage,
	ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial, FRuntimeSelectiveRenderingSettings SelectiveRenderingSettings)
{
	// Held until the start has succeeded or failed, so that two starts cannot both find the
	// encoder slot empty. The stops do not take this lock.
	FScopeLock Lock(RecorderLock.get());
	FRecordingRequest Request = MakeRequest(OutFilename, TargetFPS, Width, Height, EncoderSettings, bEnableAudioRecording, bFrameRateIndependent,
		bAllowManualCaptureOnly, LastSecondsToRecord, bPostponeEncoding, InSubmix);
	return StartCameraRecording(Camera, Request, Width, Height, ScreenPercentage, RenderChannel, CustomPostProcessMaterial, SelectiveRenderingSettings);
}

bool UVarivuvUvavoDuvevede::StartRecordingCineCamera(UCineCameraComponent* Camera, const FString& OutFilename, int32 TargetFPS, int32 Width,
	int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording, bool bFrameRateIndependent,
	bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix, float ScreenPercentage,
	ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial, FRuntimeSelectiveRenderingSettings SelectiveRenderingSettings)
{
	// No lock here, because StartRecordingCamera takes it. The cine camera is passed on as a plain
	// UCameraComponent.
	return StartRecordingCamera(Camera, OutFilename, TargetFPS, Width, Height, EncoderSettings, bEnableAudioRecording, bFrameRateIndependent,
		bAllowManualCaptureOnly, LastSecondsToRecord, bPostponeEncoding, InSubmix, ScreenPercentage, RenderChannel, CustomPostProcessMaterial,
		MoveTemp(SelectiveRenderingSettings));
}

bool UVarivuvUvavoDuvevede::StartCameraRecordingWithPreset(UCameraComponent* Camera, ERuntimeRecordingPreset Preset, const FString& OutFilename,
	ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial)
{
	// ResolvePreset leaves its outputs alone for a preset outside its table, so these starting
	// values would then go on as they are. A preset of value 2 replaces them with 1280 and 720.
	int32 Width = -1, Height = -1;
	float ScreenPercentage = 100.0f;
	FScopeLock Lock(RecorderLock.get());
	// Fills Width, Height and ScreenPercentage through references, so it has to run before they
	// are passed on below. A preset request has sound on and a window of -1, which CreateEncoder
	// treats as no window.
	FRecordingRequest Request = MakePresetRequest(Preset, OutFilename, Width, Height, ScreenPercentage);
	// The temporary settings object lives until this whole call has returned, which covers the
	// reference the source lambda takes to it.
	return StartCameraRecording(
		Camera, Request, Width, Height, ScreenPercentage, RenderChannel, CustomPostProcessMaterial, FRuntimeSelectiveRenderingSettings());
}

bool UVarivuvUvavoDuvevede::StartRecordingCameraWithPreset(UCameraComponent* Camera, ERuntimeRecordingPreset Preset, const FString& OutFilename,
	ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial)
{
	return StartCameraRecordingWithPreset(Camera, Preset, OutFilename, RenderChannel, CustomPostProcessMaterial);
}

bool UVarivuvUvavoDuvevede::StartRecordingCineCameraWithPreset(UCineCameraComponent* Camera, ERuntimeRecordingPreset Preset,
	const FString& OutFilename, ERenderChannel RenderChannel, UMaterialInterface* CustomPostProcessMaterial)
{
	return StartCameraRecordingWithPreset(Camera, Preset, OutFilename, RenderChannel, CustomPostProcessMaterial);
}

// ---- a grid of cameras --------------------------------------------------------------------------------------

bool UVarivuvUvavoDuvevede::StartRecordingMultipleCameras(const TArray<UCameraComponent*>& Cameras, const TArray<ERenderChannel>& RenderChannels,
	const TArray<UMaterialInterface*>& CustomPostProcessMaterials, const TArray<FRuntimeSelectiveRenderingSettings>& SelectiveRenderingSettingsArray,
	const FString& OutFilename, int32 TargetFPS, int32 Width, int32 Height, FRuntimeEncoderSettings EncoderSettings, bool bEnableAudioRecording,
	bool bFrameRateIndependent, bool bAllowManualCaptureOnly, float LastSecondsToRecord, bool bPostponeEncoding, USoundSubmix* InSubmix,
	float ScreenPercentage)
{
	FScopeLock Lock(RecorderLock.get());
	// Both refusals come before any encoder is made, so an early return has only the lock to
	// release.
	if (Cameras.IsEmpty()) return false;
	TArray<UCameraComponent*> ValidCameras;
	for (UCameraComponent* Camera : Cameras)
	{
		// Null and garbage entries get no tile: with five cameras given and two of them null, the
		// grid is computed for three.
		if (IsUsableCamera(Camera)) ValidCameras.Add(Camera);
	}
	if (ValidCameras.IsEmpty() || OutFilename.IsEmpty()) return false;

	// Width and Height are the size requested for the whole picture. The request below takes the
	// grid's own size instead, so that the encoder is set up for what the tiles add up to.
	const FCameraGrid Grid = FCameraGrid::Compute(ValidCameras.Num(), Width, Height);
	const FIntPoint Size = Grid.GetSize();
	// A requested size too small to give each camera an even tile of a pixel or more leaves no picture to record.
	if (Size.X < 1 || Size.Y < 1) return false;
	FRecordingRequest Request = MakeRequest(OutFilename, TargetFPS, Size.X, Size.Y, EncoderSettings, bEnableAudioRecording,
		bFrameRateIndependent, bAllowManualCaptureOnly, LastSecondsToRecord, bPostponeEncoding, InSubmix);
	// The settings arrays go as the content gave them: the source matches them to the cameras by their index.
	return RunStartSequence(Request, [&] {
		// ValidCameras and Grid are locals captured by reference, which works because the source
		// is made before this method returns.
		return MakeMultiCameraSource(ValidCameras, Grid.Columns, Grid.Rows, Grid.TileWidth, Grid.TileHeight, ScreenPercentage, RenderChannels,
			TargetFPS, CustomPostProcessMaterials, SelectiveRenderingSettingsArray);
	});
}

// ---- the camera preview -------------------------------------------------------------------------------------

UTextureRenderTarget2D* UVarivuvUvavoDuvevede::StartCameraPreview(UCameraComponent* InCamera, int32 TargetFPS, int32 Width, int32 Height)
{
	// Checked before the stop below, so a call with an unusable camera leaves a running preview as
	// it is.
	if (!IsUsableCamera(InCamera)) return nullptr;
	// Releases the previous source before a new one is made. On a restart, listeners get
	// OnPreviewStopped first and OnPreviewStarted after it; with no preview running, this does
	// nothing.
	StopCameraPreview();
	// The preview goes through neither RunStartSequence nor the encoder slot, so it can start
	// whether or not a recording runs. Its source gets full screen percentage, the default
	// channel, no material and empty actor lists.
	PreviewSource = MakeCameraSource(InCamera, Width, Height, 100.0f, ERenderChannel::Default, nullptr, TargetFPS, {}, {});
	PreviewCamera = InCamera;
	// Sent after both fields are set, so a handler that asks for the preview's render target
	// already gets the new one.
	OnPreviewStarted.Broadcast();
	return PreviewSource->GetRenderTarget();
}

void UVarivuvUvavoDuvevede::StopCameraPreview()
{
	// A source alone counts as a running preview, so it is still released and reported when
	// PreviewCamera is no longer valid. A second stop in a row returns here without a broadcast.
	if (!PreviewSource && !PreviewCamera.IsValid()) return;
	// Both fields are cleared before the broadcast: a handler that calls StopCameraPreview again
	// returns at the check above, and one that asks for the render target gets null.
	PreviewSource.Reset();
	PreviewCamera.Reset();
	OnPreviewStopped.Broadcast();
}

UTextureRenderTarget2D* UVarivuvUvavoDuvevede::GetCameraPreviewRenderTarget()
{
	// Null when no preview is running, so callers have to test the result.
	return PreviewSource ? PreviewSource->GetRenderTarget() : nullptr;
}
