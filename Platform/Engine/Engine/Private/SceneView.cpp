/*
 * Builds the matrices, view family and per-view settings that describe how a scene is rendered
 * from one or more viewpoints. A view is constructed from its init options and takes its feature
 * level from its family. Post-process settings are then started, overridden in sequence and ended,
 * each override blending over the result of the one before. Projection is split in two:
 * WorldToScreen yields homogeneous coordinates, and ScreenToPixel divides by W and maps them into
 * the view rectangle. The screen percentage driver at the end supplies the resolution fraction for
 * a family.
 */
#include "SceneView.h"
#include "LegacyScreenPercentageDriver.h"
#include "RenderingThread.h"
#include "RHI.h"


FMatrix FSceneViewProjectionData::ComputeViewProjectionMatrix() const
{
	// Vectors multiply from the left, so the factors apply left to right: move the view origin to
	// zero, rotate, then project. A point at ViewOrigin becomes (0, 0, 0) before the rotation, and
	// swapping the first two factors would rotate about the world origin instead.
	return FTranslationMatrix(-ViewOrigin) * ViewRotationMatrix * ProjectionMatrix;
}

FViewMatrices::FViewMatrices(const FSceneViewProjectionData& Data)
	: ViewOrigin(Data.ViewOrigin), ProjectionMatrix(Data.ProjectionMatrix)
{
	ViewMatrix = FTranslationMatrix(-Data.ViewOrigin) * Data.ViewRotationMatrix;
	ViewProjectionMatrix = ViewMatrix * ProjectionMatrix;
	// The inverses are computed once here, so they match the matrices above only as long as those
	// are not changed afterwards.
	InvViewProjectionMatrix = ViewProjectionMatrix.Inverse();
	InvViewMatrix = ViewMatrix.Inverse();
}

FSceneViewFamily::ConstructionValues::ConstructionValues(const FRenderTarget* InRenderTarget, FSceneInterface* InScene, const FEngineShowFlags& InEngineShowFlags)
	: RenderTarget(InRenderTarget), Scene(InScene), EngineShowFlags(InEngineShowFlags)
{
}

// The feature level comes from the global RHI maximum, not from the scene passed in.
FSceneViewFamily::FSceneViewFamily(const ConstructionValues& CVS)
	: EngineShowFlags(CVS.EngineShowFlags), RenderTarget(CVS.RenderTarget), Scene(CVS.Scene), bRealtimeUpdate(CVS.bRealtimeUpdate),
	  bDeferClear(CVS.bDeferClear), bResolveScene(CVS.bResolveScene), GammaCorrection(CVS.GammaCorrection), Time(CVS.Time),
	  FeatureLevel(GMaxRHIFeatureLevel)
{
}

FSceneViewFamily::~FSceneViewFamily() = default;

void FSceneViewFamily::SetScreenPercentageInterface(ISceneViewFamilyScreenPercentage* InScreenPercentageInterface)
{
	// The family takes over the pointer it is given: replacing it deletes the previous one, while
	// passing the same pointer again must not delete it. The plain family destructor does not free
	// it; FSceneViewFamilyContext does.
	if (ScreenPercentageInterface && ScreenPercentageInterface != InScreenPercentageInterface) delete ScreenPercentageInterface;
	ScreenPercentageInterface = InScreenPercentageInterface;
}

FSceneViewFamilyContext::~FSceneViewFamilyContext()
{
	// The context owns its views, so they must be allocated with new and not be deleted elsewhere.
	for (const FSceneView* View : Views) delete View;
	Views.Reset();
	delete ScreenPercentageInterface;
	ScreenPercentageInterface = nullptr;
}

// A null ViewFamily is allowed, and the feature level then falls back to the global maximum. The
// constrained rectangle becomes UnscaledViewRect, which ScreenToPixel maps into, while the full
// one is kept beside it.
FSceneView::FSceneView(const FSceneViewInitOptions& InitOptions)
	: Family(InitOptions.ViewFamily), State(InitOptions.SceneViewStateInterface), ViewActor(InitOptions.ViewActor), ViewMatrices(InitOptions),
	  ViewLocation(InitOptions.ViewOrigin), UnscaledViewRect(InitOptions.GetConstrainedViewRect()), UnconstrainedViewRect(InitOptions.GetViewRect()),
	  FOV(InitOptions.FOV), DesiredFOV(InitOptions.DesiredFOV), WorldToMetersScale(InitOptions.WorldToMetersScale), NearClippingDistance(GNearClippingPlane),
	  BackgroundColor(InitOptions.BackgroundColor), bIsSceneCapture(InitOptions.bIsSceneCapture),
	  bExcludeFromSceneTextureExtents(InitOptions.bExcludeFromSceneTextureExtents), HiddenPrimitives(InitOptions.HiddenPrimitives),
	  ShowOnlyPrimitives(InitOptions.ShowOnlyPrimitives), FeatureLevel(InitOptions.ViewFamily ? InitOptions.ViewFamily->GetFeatureLevel() : GMaxRHIFeatureLevel)
{
}

void FSceneView::StartFinalPostprocessSettings(FVector InViewLocation)
{
	// Starting again discards every override blended so far.
	FinalPostProcessSettings = FPostProcessSettings();
	bPostProcessSettingsStarted = true;
}

// Blends the fields that Src marks as overridden into the final settings. Numbers are
// interpolated: a bloom of 1 overridden by 3 at weight 0.25 becomes 1.5. Method choices have no
// halfway value, so any positive weight, even 0.1, switches them completely. The order of calls
// matters, since later sources blend over earlier ones.
void FSceneView::OverridePostProcessSettings(const FPostProcessSettings& Src, float Weight)
{
	if (Weight <= 0.0f) return;
	// Capping at 1 keeps the interpolation from overshooting the source value.
	Weight = FMath::Min(Weight, 1.0f);
	FPostProcessSettings& Dest = FinalPostProcessSettings;
	if (Src.bOverride_AutoExposureMethod) Dest.AutoExposureMethod = Src.AutoExposureMethod;
	if (Src.bOverride_AutoExposureBias) Dest.AutoExposureBias = FMath::Lerp(Dest.AutoExposureBias, Src.AutoExposureBias, Weight);
	if (Src.bOverride_DynamicGlobalIlluminationMethod) Dest.DynamicGlobalIlluminationMethod = Src.DynamicGlobalIlluminationMethod;
	if (Src.bOverride_ReflectionMethod) Dest.ReflectionMethod = Src.ReflectionMethod;
	if (Src.bOverride_LumenSurfaceCacheResolution) Dest.LumenSurfaceCacheResolution = FMath::Lerp(Dest.LumenSurfaceCacheResolution, Src.LumenSurfaceCacheResolution, Weight);
	if (Src.bOverride_BloomIntensity) Dest.BloomIntensity = FMath::Lerp(Dest.BloomIntensity, Src.BloomIntensity, Weight);
	if (Src.bOverride_VignetteIntensity) Dest.VignetteIntensity = FMath::Lerp(Dest.VignetteIntensity, Src.VignetteIntensity, Weight);
	if (Src.bOverride_SceneColorTint)
	{
		const FLinearColor& A = Dest.SceneColorTint;
		const FLinearColor& B = Src.SceneColorTint;
		// A refers to the destination itself; all four channels are computed into a temporary
		// before the assignment changes it.
		Dest.SceneColorTint = FLinearColor(A.R + (B.R - A.R) * Weight, A.G + (B.G - A.G) * Weight, A.B + (B.B - A.B) * Weight, A.A + (B.A - A.A) * Weight);
	}
	for (const FWeightedBlendable& Blendable : Src.WeightedBlendables.Array)
	{
		// Scaled by the weight of the whole source: 0.5 within a source applied at 0.5 is stored
		// as 0.25. AddBlendable replaces the weight of an object already present, so the last
		// source naming it wins.
		if (Blendable.Object && Blendable.Weight > 0.0f) Dest.AddBlendable(Blendable.Object, Blendable.Weight * Weight);
	}
}

void FSceneView::EndFinalPostprocessSettings(const FSceneViewInitOptions& ViewInitOptions)
{
	bPostProcessSettingsStarted = false;
}

void FSceneView::SetupAntiAliasingMethod()
{
	// The project's default method is temporal super-resolution; the family's flags may turn it down.
	AntiAliasingMethod = AAM_TSR;
	if (!Family) return;
	const FEngineShowFlags& Flags = Family->EngineShowFlags;
	// Checked first, so switching off either anti-aliasing or post-processing beats the temporal
	// flag. FXAA is chosen only when both are on and TemporalAA is off.
	if (!Flags.AntiAliasing || !Flags.PostProcessing) AntiAliasingMethod = AAM_None;
	else if (!Flags.TemporalAA) AntiAliasingMethod = AAM_FXAA;
}

FPlane FSceneView::WorldToScreen(const FVector& WorldPoint) const
{
	// The result is not yet divided by W; ScreenToPixel needs the sign of W to reject points
	// behind the view.
	return FPlane(ViewMatrices.GetViewProjectionMatrix().TransformFVector4(FVector4(WorldPoint, 1)));
}

bool FSceneView::ScreenToPixel(const FPlane& ScreenPoint, FVector2D& OutPixelLocation) const
{
	// Points on or behind the camera plane have no pixel, and OutPixelLocation is left as it was.
	if (ScreenPoint.W <= 0) return false;
	const double InvW = 1.0 / ScreenPoint.W;
	const double X = ScreenPoint.X * InvW, Y = ScreenPoint.Y * InvW;
	// Maps -1..1 to the rectangle, with Y flipped because screen Y points up and pixel rows run
	// down. In a 1920x1080 rectangle at the origin, (0.5, 0.5) lands on (1440, 270). Points
	// outside -1..1 are not clamped and land outside the rectangle.
	OutPixelLocation = FVector2D(UnscaledViewRect.Min.X + (0.5 + X * 0.5) * UnscaledViewRect.Width(),
		UnscaledViewRect.Min.Y + (0.5 - Y * 0.5) * UnscaledViewRect.Height());
	return true;
}

// With all override bits clear, a new settings object changes no overridable value when it is
// passed to OverridePostProcessSettings.
FPostProcessSettings::FPostProcessSettings()
	: bOverride_AutoExposureMethod(0), bOverride_AutoExposureBias(0), bOverride_DynamicGlobalIlluminationMethod(0), bOverride_ReflectionMethod(0),
	  bOverride_LumenSurfaceCacheResolution(0), bOverride_BloomIntensity(0), bOverride_VignetteIntensity(0), bOverride_SceneColorTint(0)
{
}

// Keeps one entry per object: adding an object again replaces its weight and does not sum the two.
// A null object is ignored.
void FPostProcessSettings::AddBlendable(UObject* InBlendableObject, float InWeight)
{
	if (!InBlendableObject) return;
	for (FWeightedBlendable& Blendable : WeightedBlendables.Array)
	{
		if (Blendable.Object == InBlendableObject)
		{
			Blendable.Weight = InWeight;
			return;
		}
	}
	WeightedBlendables.Array.Add(FWeightedBlendable(InWeight, InBlendableObject));
}

void FPostProcessSettings::RemoveBlendable(UObject* InBlendableObject)
{
	// Walks backwards because RemoveAt shifts later elements down, which would make a forward loop
	// skip one.
	for (int32 I = WeightedBlendables.Array.Num() - 1; I >= 0; --I)
	{
		if (WeightedBlendables.Array[I].Object == InBlendableObject) WeightedBlendables.Array.RemoveAt(I);
	}
}

// With no separate bound given, the fraction serves as its own upper bound.
FLegacyScreenPercentageDriver::FLegacyScreenPercentageDriver(const FSceneViewFamily& InViewFamily, float InGlobalResolutionFraction)
	: FLegacyScreenPercentageDriver(InViewFamily, InGlobalResolutionFraction, InGlobalResolutionFraction)
{
}

FLegacyScreenPercentageDriver::FLegacyScreenPercentageDriver(const FSceneViewFamily& InViewFamily, float InGlobalResolutionFraction, float InUpperBound)
	: ViewFamily(InViewFamily), GlobalResolutionFraction(InGlobalResolutionFraction), GlobalResolutionFractionUpperBound(InUpperBound)
{
}

float FLegacyScreenPercentageDriver::GetPrimaryResolutionFraction_RenderThread() const
{
	if (!ViewFamily.EngineShowFlags.ScreenPercentage) return 1.0f;
	// Keeps the fraction usable whatever was passed in: 0 becomes 0.01 and 8 becomes 4.
	return FMath::Clamp(GlobalResolutionFraction, 0.01f, 4.0f);
}

ISceneViewFamilyScreenPercentage* FLegacyScreenPercentageDriver::Fork_GameThread(const FSceneViewFamily& ForkedViewFamily) const
{
	// The copy keeps both fractions but follows the show flags of the forked family. It is
	// allocated with new, so the caller has to hand it to an owner.
	return new FLegacyScreenPercentageDriver(ForkedViewFamily, GlobalResolutionFraction, GlobalResolutionFractionUpperBound);
}
