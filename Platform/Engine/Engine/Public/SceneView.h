// View families and views: what the renderer is asked to draw. A view family (show flags, view mode, capture
// source, time, render target, scene) holds views; a view has its matrices, rectangles, post-process settings,
// anti-aliasing method, primitive visibility sets and persistent state. Built on the game thread; the renderer
// takes its own copy when the family is submitted (IRendererModule::BeginRenderingViewFamily), so the family may
// be destroyed right after.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "Engine/Scene.h"
#include "PrimitiveComponentId.h"
#include "RHIDefinitions.h"
#include "SceneTypes.h"
#include "ShowFlags.h"

class AActor;
class FRenderTarget;
class FSceneInterface;
class FSceneView;
class ISceneViewExtension;
class ISceneViewFamilyScreenPercentage;

// The projection of a view: its origin, rotation and projection matrices and its rectangle in the target.
struct ENGINE_API FSceneViewProjectionData
{
	FVector ViewOrigin;
	// World to view axes (after the translation by -ViewOrigin): the engine's view space has X right, Y up, Z
	// forward.
	FMatrix ViewRotationMatrix;
	FMatrix ProjectionMatrix;

	void SetViewRectangle(const FIntRect& InViewRect) { ViewRect = InViewRect; ConstrainedViewRect = InViewRect; }
	void SetConstrainedViewRectangle(const FIntRect& InViewRect) { ConstrainedViewRect = InViewRect; }
	const FIntRect& GetViewRect() const { return ViewRect; }
	const FIntRect& GetConstrainedViewRect() const { return ConstrainedViewRect; }
	bool IsValidViewRectangle() const { return ConstrainedViewRect.Width() > 0 && ConstrainedViewRect.Height() > 0; }
	bool IsPerspectiveProjection() const { return ProjectionMatrix.M[3][3] < 1.0; }
	FMatrix ComputeViewProjectionMatrix() const;

protected:
	FIntRect ViewRect;
	FIntRect ConstrainedViewRect;
};

struct ENGINE_API FSceneViewInitOptions : public FSceneViewProjectionData
{
	const class FSceneViewFamily* ViewFamily = nullptr;
	FSceneViewStateInterface* SceneViewStateInterface = nullptr;
	const AActor* ViewActor = nullptr;
	int32 PlayerIndex = 0;
	FLinearColor BackgroundColor = FLinearColor::Transparent();
	FLinearColor OverlayColor = FLinearColor::Transparent();
	FLinearColor ColorScale = FLinearColor::White();
	// World units per metre.
	float WorldToMetersScale = 100.0f;
	TSet<FPrimitiveComponentId> HiddenPrimitives;
	TOptional<TSet<FPrimitiveComponentId>> ShowOnlyPrimitives;
	FIntPoint CursorPos = FIntPoint(-1, -1);
	float LODDistanceFactor = 1.0f;
	float OverrideFarClippingPlaneDistance = -1.0f;
	FVector OriginOffsetThisFrame;
	bool bInCameraCut = false;
	bool bUseFieldOfViewForLOD = true;
	float FOV = 90.0f;
	float DesiredFOV = 90.0f;
	bool bIsSceneCapture = false;
	bool bIsSceneCaptureCube = false;
	bool bIsReflectionCapture = false;
	bool bIsPlanarReflection = false;
	// The view does not grow the scene textures of the main viewport (the stand-in has none to grow).
	bool bExcludeFromSceneTextureExtents = false;
};

// The matrices of a view (row vectors): world -> view (translation, then rotation) -> clip.
class ENGINE_API FViewMatrices
{
public:
	FViewMatrices() = default;
	explicit FViewMatrices(const FSceneViewProjectionData& Data);
	const FMatrix& GetViewMatrix() const { return ViewMatrix; }
	const FMatrix& GetProjectionMatrix() const { return ProjectionMatrix; }
	const FMatrix& GetViewProjectionMatrix() const { return ViewProjectionMatrix; }
	const FMatrix& GetInvViewProjectionMatrix() const { return InvViewProjectionMatrix; }
	const FMatrix& GetInvViewMatrix() const { return InvViewMatrix; }
	FVector GetViewOrigin() const { return ViewOrigin; }
	bool IsPerspectiveProjection() const { return ProjectionMatrix.M[3][3] < 1.0; }
	// Half-pixel jitter of temporal anti-aliasing, in clip units (render thread sets it on its copy).
	FVector2D TemporalAAJitter;

private:
	FVector ViewOrigin;
	FMatrix ViewMatrix, ProjectionMatrix, ViewProjectionMatrix, InvViewProjectionMatrix, InvViewMatrix;
};

class ENGINE_API FSceneViewFamily
{
public:
	struct ENGINE_API ConstructionValues
	{
		ConstructionValues(const FRenderTarget* InRenderTarget, FSceneInterface* InScene, const FEngineShowFlags& InEngineShowFlags);

		const FRenderTarget* RenderTarget;
		FSceneInterface* Scene;
		FEngineShowFlags EngineShowFlags;
		FGameTime Time;
		float GammaCorrection = 1.0f;
		bool bRealtimeUpdate = false;
		bool bDeferClear = false;
		bool bResolveScene = true;
		bool bTimesSet = false;

		ConstructionValues& SetTime(const FGameTime& InTime) { Time = InTime; bTimesSet = true; return *this; }
		ConstructionValues& SetRealtimeUpdate(bool Value) { bRealtimeUpdate = Value; return *this; }
		ConstructionValues& SetDeferClear(bool Value) { bDeferClear = Value; return *this; }
		ConstructionValues& SetResolveScene(bool Value) { bResolveScene = Value; return *this; }
		ConstructionValues& SetGammaCorrection(float Value) { GammaCorrection = Value; return *this; }
	};

	explicit FSceneViewFamily(const ConstructionValues& CVS);
	virtual ~FSceneViewFamily();

	TArray<const FSceneView*> Views;
	EViewModeIndex ViewMode = VMI_Lit;
	FEngineShowFlags EngineShowFlags;
	const FRenderTarget* RenderTarget = nullptr;
	FSceneInterface* Scene = nullptr;
	ESceneCaptureSource SceneCaptureSource = SCS_FinalColorLDR;
	bool bRealtimeUpdate = false;
	bool bDeferClear = false;
	bool bResolveScene = true;
	bool bOverrideVirtualTextureThrottle = false;
	bool bIsHDR = false;
	float GammaCorrection = 1.0f;
	// The extensions that take part in rendering this family (empty unless the family's maker gathers them).
	TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> ViewExtensions;

	const FGameTime& GetTime() const { return Time; }
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }
	// Takes ownership of the interface (a family context deletes it).
	void SetScreenPercentageInterface(ISceneViewFamilyScreenPercentage* InScreenPercentageInterface);
	ISceneViewFamilyScreenPercentage* GetScreenPercentageInterface() const { return ScreenPercentageInterface; }

protected:
	FGameTime Time;
	ERHIFeatureLevel::Type FeatureLevel = ERHIFeatureLevel::SM5;
	ISceneViewFamilyScreenPercentage* ScreenPercentageInterface = nullptr;
};

// A view family that deletes its views and its screen-percentage interface when it is destroyed.
class ENGINE_API FSceneViewFamilyContext : public FSceneViewFamily
{
public:
	explicit FSceneViewFamilyContext(const ConstructionValues& CVS) : FSceneViewFamily(CVS) {}
	~FSceneViewFamilyContext() override;
};

class ENGINE_API FSceneView
{
public:
	explicit FSceneView(const FSceneViewInitOptions& InitOptions);
	virtual ~FSceneView() = default;

	const FSceneViewFamily* Family = nullptr;
	FSceneViewStateInterface* State = nullptr;
	const AActor* ViewActor = nullptr;
	FViewMatrices ViewMatrices;
	FVector ViewLocation;
	FRotator ViewRotation;
	// The view's rectangle in the family's render target, before screen percentage.
	FIntRect UnscaledViewRect;
	FIntRect UnconstrainedViewRect;
	float FOV = 90.0f;
	float DesiredFOV = 90.0f;
	float WorldToMetersScale = 100.0f;
	float NearClippingDistance = 10.0f;
	FLinearColor BackgroundColor;
	bool bIsSceneCapture = false;
	bool bExcludeFromSceneTextureExtents = false;

	// Primitive visibility: hidden ids are never drawn; a set ShowOnlyPrimitives (even empty) draws only its ids.
	TSet<FPrimitiveComponentId> HiddenPrimitives;
	TOptional<TSet<FPrimitiveComponentId>> ShowOnlyPrimitives;

	EAntiAliasingMethod AntiAliasingMethod = AAM_TSR;
	// The buffer shown by VMI_VisualizeBuffer ("BaseColor", "WorldNormal", "Metallic", "Roughness", "Specular",
	// also "SceneDepth", "CustomDepth", "CustomStencil"); none shows an overview of them.
	FName CurrentBufferVisualizationMode;
	FPostProcessSettings FinalPostProcessSettings;

	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }
	bool IsPerspectiveProjection() const { return ViewMatrices.IsPerspectiveProjection(); }

	// Post-process settings: start from the defaults at a location, blend overrides in by weight (overridden
	// settings only; blendables with their weight multiplied by Weight), then end (the settings are final).
	void StartFinalPostprocessSettings(FVector InViewLocation);
	void OverridePostProcessSettings(const FPostProcessSettings& Src, float Weight);
	void EndFinalPostprocessSettings(const FSceneViewInitOptions& ViewInitOptions);
	// Resolves the anti-aliasing method with the project's default and the family's show flags: AntiAliasing (or
	// PostProcessing) off gives AAM_None, TemporalAA off turns the temporal methods into FXAA.
	void SetupAntiAliasingMethod();

	// A world position in clip space (X, Y, Z, W) before the division by W.
	FPlane WorldToScreen(const FVector& WorldPoint) const;
	// Clip space to pixels of the unscaled view rectangle; false when W <= 0.
	bool ScreenToPixel(const FPlane& ScreenPoint, FVector2D& OutPixelLocation) const;
	bool WorldToPixel(const FVector& WorldPoint, FVector2D& OutPixelLocation) const { return ScreenToPixel(WorldToScreen(WorldPoint), OutPixelLocation); }

private:
	ERHIFeatureLevel::Type FeatureLevel = ERHIFeatureLevel::SM5;
	bool bPostProcessSettingsStarted = false;
};
