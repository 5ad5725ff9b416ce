// What a camera capture renders: the render channel's (or the custom material's) show flags, view mode, capture
// source, anti-aliasing and post-process settings; the show-only and hidden actors; the 2D boxes. No component of
// the scene is changed: the object mask and the boxes use the custom depth and stencil that the content set.
#include "CameraFrameSource.h"

#include "Camera/CameraTypes.h"
#include "CanvasItem.h"
#include "CanvasTypes.h"
#include "Components/PrimitiveComponent.h"
#include "EngineUtils.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInterface.h"
#include "PrimitiveSceneProxy.h"
#include "SceneView.h"
#include "ShowFlags.h"
#include "UObject/SoftObjectPtr.h"

#include <cfloat>

namespace
{
const TCHAR* const DepthMaterialPath = TEXT("/VarivuvUvavoDuvevede/M_RVRDepth.M_RVRDepth");
const TCHAR* const StencilMaterialPath = TEXT("/VarivuvUvavoDuvevede/M_RVRStencil.M_RVRStencil");
const TCHAR* const PackedMRSAMaterialPath = TEXT("/VarivuvUvavoDuvevede/M_PackedMRSA.M_PackedMRSA");

// The channels whose picture is a material of the plug-in's content.
const TCHAR* ChannelMaterialPath(ERenderChannel Channel)
{
	switch (Channel)
	{
	case ERenderChannel::SceneDepth: return DepthMaterialPath;
	case ERenderChannel::ObjectMask: return StencilMaterialPath;
	case ERenderChannel::PackedMRSA: return PackedMRSAMaterialPath;
	default: return nullptr;
	}
}

// The buffer a visualisation channel shows; none for the other channels.
FName BufferVisualizationName(ERenderChannel Channel)
{
	switch (Channel)
	{
	case ERenderChannel::WorldNormal: return FName(TEXT("WorldNormal"));
	case ERenderChannel::BaseColor: return FName(TEXT("BaseColor"));
	case ERenderChannel::Metallic: return FName(TEXT("Metallic"));
	case ERenderChannel::Roughness: return FName(TEXT("Roughness"));
	case ERenderChannel::Specular: return FName(TEXT("Specular"));
	default: return NAME_None;
	}
}

// The plain picture and the boxes over it: lit, tone-curved, with the camera's own post-processing.
bool IsScenePictureChannel(ERenderChannel Channel) { return Channel == ERenderChannel::Default || Channel == ERenderChannel::BoundingBox2D; }

// Every capture, whatever it renders: no debug visualisation, no head-mounted display, the game's Lumen.
void ApplyCommonShowFlags(FEngineShowFlags& Flags)
{
	Flags.SetVisualizeNanite(false);
	Flags.SetVisualizeLumen(false);
	Flags.SetVisualizeSubstrate(false);
	Flags.SetVisualizeGroom(false);
	Flags.SetVisualizeVirtualShadowMap(false);
	Flags.SetHMDDistortion(false);
	Flags.SetStereoRendering(false);
	Flags.SetDistanceCulledPrimitives(false);
	Flags.SetCompositeDebugPrimitives(false);
	Flags.SetPathTracing(false);
	Flags.SetVisualizeCalibrationColor(false);
	Flags.SetVisualizeCalibrationGrayscale(false);
	Flags.SetVisualizeCalibrationCustom(false);
	Flags.SetAlphaInvert(false);

	Flags.SetGame(true);
	Flags.SetMotionBlur(true);
	Flags.SetScreenPercentage(true);
	Flags.SetLumenScreenTraces(true);
	Flags.SetLumenDetailTraces(true);
	Flags.SetLumenGlobalTraces(true);
	Flags.SetLumenFarFieldTraces(true);
	Flags.SetLumenSecondaryBounces(true);
	Flags.SetLumenShortRangeAmbientOcclusion(true);
	Flags.SetSceneCaptureCopySceneDepth(true);
}

// The data channels: the bare material data, without lighting, shadows, fog or any picture effect.
void ApplyDataShowFlags(FEngineShowFlags& Flags, bool bAntiAliasing)
{
	Flags.SetBloom(false);
	Flags.SetTemporalAA(false);
	Flags.SetEyeAdaptation(false);
	Flags.SetGlobalIllumination(false);
	Flags.SetVignette(false);
	Flags.SetAmbientOcclusion(false);
	Flags.SetOnScreenDebug(false);
	Flags.SetPointLights(false);
	Flags.SetSpotLights(false);
	Flags.SetRectLights(false);
	Flags.SetDepthOfField(false);
	Flags.SetMotionBlur(false);
	Flags.SetToneCurve(false);
	Flags.SetSeparateTranslucency(false);
	Flags.SetScreenPercentage(false);
	Flags.SetMegaLights(false);
	Flags.SetReflectionEnvironment(false);
	Flags.SetSpecular(false);
	Flags.SetScreenSpaceReflections(false);
	Flags.SetLumenReflections(false);
	Flags.SetContactShadows(false);
	Flags.SetCapsuleShadows(false);
	Flags.SetVolumetricLightmap(false);
	Flags.SetIndirectLightingCache(false);
	Flags.SetDynamicShadows(false);
	Flags.SetTranslucency(false);
	Flags.SetLOD(false);
	Flags.SetLighting(false);
	Flags.SetFog(false);
	Flags.SetLightShafts(false);
	Flags.SetAtmosphere(false);
	Flags.SetSkyLighting(false);
	Flags.SetDistanceFieldAO(false);
	Flags.SetLumenGlobalIllumination(false);
	Flags.SetVolumetricFog(false);
	Flags.SetShaderPrint(false);
	Flags.SetHMDDistortion(false);
	Flags.SetStereoRendering(false);

	Flags.SetPostProcessing(true);
	Flags.SetAntiAliasing(bAntiAliasing);
}

void ApplyLumen(FPostProcessSettings& Settings)
{
	Settings.bOverride_DynamicGlobalIlluminationMethod = true;
	Settings.DynamicGlobalIlluminationMethod = EDynamicGlobalIlluminationMethod::Lumen;
	Settings.bOverride_ReflectionMethod = true;
	Settings.ReflectionMethod = EReflectionMethod::Lumen;
	Settings.LumenSurfaceCacheResolution = 1.0f;
}

// The address without its alignment bits, through the MurmurHash3 finaliser.
uint32 BoxColorHash(const void* Pointer)
{
	uint32 H = uint32(UPTRINT(Pointer) >> 4);
	H ^= H >> 16;
	H *= 0x85ebca6bu;
	H ^= H >> 13;
	H *= 0xc2b2ae35u;
	H ^= H >> 16;
	return H;
}
} // namespace

bool FCameraFrameSource::IsCustomMaterialMode() const { return IsValid(CustomPostProcessMaterial.Get()); }

UMaterialInterface* FCameraFrameSource::LoadChannelMaterial(const TCHAR* AssetPath)
{
	FSoftObjectPtr Asset{FSoftObjectPath(AssetPath)};
	return Cast<UMaterialInterface>(Asset.LoadSynchronous());
}

void FCameraFrameSource::ApplyChannelShowFlags(FEngineShowFlags& ShowFlags) const
{
	ApplyCommonShowFlags(ShowFlags);
	if (IsCustomMaterialMode())
	{
		ApplyDataShowFlags(ShowFlags, true);
		return;
	}
	if (RenderChannel == ERenderChannel::ObjectMask)
	{
		ShowFlags.SetPostProcessing(true);
	}
	else if (!IsScenePictureChannel(RenderChannel))
	{
		ApplyDataShowFlags(ShowFlags, RenderChannel != ERenderChannel::SceneDepth);
	}
}

void FCameraFrameSource::ApplyChannelToFamily(FSceneViewFamily& Family) const
{
	if (IsScenePictureChannel(RenderChannel) && !IsCustomMaterialMode())
	{
		Family.SceneCaptureSource = SCS_FinalToneCurveHDR;
		Family.ViewMode = VMI_Lit;
		return;
	}
	Family.SceneCaptureSource = SCS_FinalColorLDR;
	const bool bMaterialPicture = IsCustomMaterialMode() || ChannelMaterialPath(RenderChannel) != nullptr;
	Family.ViewMode = bMaterialPicture ? VMI_Unlit : VMI_VisualizeBuffer;
}

void FCameraFrameSource::ApplyChannelAntiAliasing(FSceneView& View) const
{
	if (RenderChannel == ERenderChannel::SceneDepth || RenderChannel == ERenderChannel::ObjectMask)
	{
		// The project's method, then the family's flags: the depth channel, without anti-aliasing, gets none.
		View.AntiAliasingMethod = AAM_None;
		View.SetupAntiAliasingMethod();
	}
	else
	{
		View.AntiAliasingMethod = AAM_TSR;
	}
}

void FCameraFrameSource::ApplyChannelPostProcess(FSceneView& View, const FMinimalViewInfo& ViewInfo) const
{
	FPostProcessSettings Settings = ViewInfo.PostProcessSettings;
	float Weight = ViewInfo.PostProcessBlendWeight;
	const bool bCustomMaterial = IsCustomMaterialMode();
	if (bCustomMaterial)
	{
		Settings.AddBlendable(CustomPostProcessMaterial.Get(), 1.0f);
		Weight = 1.0f;
	}
	else if (const TCHAR* Path = ChannelMaterialPath(RenderChannel))
	{
		if (UMaterialInterface* Material = LoadChannelMaterial(Path))
		{
			Settings.AddBlendable(Material, 1.0f);
			Weight = 1.0f;
			if (RenderChannel != ERenderChannel::ObjectMask)
			{
				Settings.bOverride_AutoExposureMethod = true;
				Settings.AutoExposureMethod = AEM_Manual;
			}
		}
	}
	else
	{
		const FName Buffer = BufferVisualizationName(RenderChannel);
		if (!Buffer.IsNone()) View.CurrentBufferVisualizationMode = Buffer;
		// The buffer views show the buffers, not the camera's own look.
		if (!IsScenePictureChannel(RenderChannel)) Weight = 0.0f;
	}
	View.OverridePostProcessSettings(Settings, Weight);
	if (!bCustomMaterial && ChannelMaterialPath(RenderChannel) == nullptr) ApplyLumen(View.FinalPostProcessSettings);
}

void FCameraFrameSource::ApplySelectiveRendering(FSceneView& View) const
{
	// Only primitives in the scene have an id; one without a proxy (unregistered, or a collision shape hidden in
	// game) has nothing to show or hide.
	auto ForEachScenePrimitive = [](const TArray<TWeakObjectPtr<AActor>>& Actors, const TFunction<void(FPrimitiveComponentId)>& Visit) {
		for (const TWeakObjectPtr<AActor>& Entry : Actors)
		{
			AActor* Actor = Entry.Get();
			if (!IsValid(Actor)) continue;
			for (UActorComponent* Component : Actor->GetComponents())
			{
				const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
				if (Primitive && Primitive->SceneProxy) Visit(Primitive->SceneProxy->GetPrimitiveComponentId());
			}
		}
	};
	ForEachScenePrimitive(HiddenActors, [&View](FPrimitiveComponentId Id) { View.HiddenPrimitives.Add(Id); });
	if (ShowOnlyActors.Num() > 0)
	{
		// A list whose actors are all gone leaves the set empty: the view draws no primitive at all.
		View.ShowOnlyPrimitives.Emplace();
		ForEachScenePrimitive(ShowOnlyActors, [&View](FPrimitiveComponentId Id) { View.ShowOnlyPrimitives->Add(Id); });
	}
}

void FCameraFrameSource::DrawBoundingBoxes2D(FCanvas* Canvas, const FSceneView* View) const
{
	UWorld* BoxWorld = World.Get();
	if (!Canvas || !View || !IsValid(BoxWorld)) return;

	const double RW = double(View->UnscaledViewRect.Width());
	const double RH = double(View->UnscaledViewRect.Height());
	TArray<UPrimitiveComponent*> Primitives;
	for (TActorIterator<AActor> It(BoxWorld); It; ++It)
	{
		AActor* Actor = *It;
		if (!Actor || Actor->IsGarbage()) continue;

		Primitives.Reset();
		Actor->GetComponents(Primitives, false);
		if (!Primitives.ContainsByPredicate([](const UPrimitiveComponent* P) { return P && P->bRenderCustomDepth; })) continue;

		// The box of all the actor's primitives, not only of those that mark it.
		const FBox Box = Actor->GetComponentsBoundingBox(true, false);
		if (!Box.IsValid) continue;

		double MinX = FLT_MAX, MinY = FLT_MAX, MaxX = -FLT_MAX, MaxY = -FLT_MAX;
		bool bBehindCamera = false;
		for (int32 Corner = 0; Corner < 8 && !bBehindCamera; ++Corner)
		{
			const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
			const FPlane Screen = View->WorldToScreen(Point);
			if (Screen.W <= 0.0)
			{
				bBehindCamera = true;
				break;
			}
			const double X = (Screen.X / Screen.W + 1.0) * 0.5 * RW;
			const double Y = (1.0 - Screen.Y / Screen.W) * RH * 0.5;
			MinX = FMath::Min(MinX, X);
			MinY = FMath::Min(MinY, Y);
			MaxX = FMath::Max(MaxX, X);
			MaxY = FMath::Max(MaxY, Y);
		}
		// An object partly behind the camera has no box on the picture.
		if (bBehindCamera) continue;

		const double X0 = FMath::Max(FMath::Min(RW, MinX), 0.0);
		const double X1 = FMath::Max(FMath::Min(RW, MaxX), 0.0);
		const double Y0 = FMath::Max(FMath::Min(RH, MinY), 0.0);
		const double Y1 = FMath::Max(FMath::Min(RH, MaxY), 0.0);

		const FLinearColor Color = BoundingBoxColor(Actor);
		const FVector2D Corners[] = {FVector2D(X0, Y0), FVector2D(X1, Y0), FVector2D(X1, Y1), FVector2D(X0, Y1)};
		for (int32 Side = 0; Side < 4; ++Side)
		{
			FCanvasLineItem Line(Corners[Side], Corners[(Side + 1) % 4]);
			Line.SetColor(Color);
			Line.LineThickness = 6.0f;
			Canvas->DrawItem(Line);
		}
	}
}

FLinearColor FCameraFrameSource::BoundingBoxColor(const AActor* Actor)
{
	const uint32 H = BoxColorHash(Actor);
	return FLinearColor::MakeFromHSV8(uint8(H % 256), uint8(180 + (H >> 8) % 76), uint8(200 + (H >> 16) % 56));
}
