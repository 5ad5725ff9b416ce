// The game's own picture: each engine frame the world is rendered as player 0 sees it, through the first
// camera component of the pawn that player 0's controller possesses, into the game's viewport. This view family
// gathers the engine's registered scene view extensions.
#include "Camera/CameraComponent.h"
#include "Camera/CameraTypes.h"
#include "CanvasTypes.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/GameplayStatics.h"
#include "Math/PerspectiveMatrix.h"
#include "Math/TransformMatrix.h"
#include "Modules/ModuleManager.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "SceneView.h"
#include "SceneViewExtension.h"
#include "ShowFlags.h"
#include "UnrealClient.h"

namespace
{
// The engine's axes (X forward, Y right, Z up) to the view's (X right, Y up, Z forward).
const FMatrix ViewAxes(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));

FMatrix ProjectionFor(const FMinimalViewInfo& ViewInfo, FIntPoint Size)
{
	const double Aspect = double(Size.X) / double(Size.Y);
	if (ViewInfo.ProjectionMode == ECameraProjectionMode::Orthographic)
	{
		const double HalfWidth = ViewInfo.OrthoWidth / 2.0;
		const double ZScale = 1.0 / (ViewInfo.OrthoFarClipPlane - ViewInfo.OrthoNearClipPlane);
		return FReversedZOrthoMatrix(HalfWidth, HalfWidth / Aspect, ZScale, ViewInfo.OrthoNearClipPlane);
	}
	// The horizontal field of view holds; the vertical one follows the viewport's shape.
	const double HalfFOV = FMath::Max(0.001, double(ViewInfo.FOV)) * UE_PI / 360.0;
	const double NearPlane = ViewInfo.PerspectiveNearClipPlane > 0 ? ViewInfo.PerspectiveNearClipPlane : double(GNearClippingPlane);
	return FReversedZPerspectiveMatrix(HalfFOV, HalfFOV, 1.0, Aspect, NearPlane, NearPlane);
}

void ClearViewport(FViewport* InViewport)
{
	ENQUEUE_RENDER_COMMAND(ClearGameViewport)([InViewport](FRHICommandListImmediate& RHICmdList) {
		if (FRHITexture* Texture = InViewport->GetRenderTargetTexture().GetReference()) RHICmdList.ClearRenderTarget(Texture, FLinearColor::Black());
	});
}
} // namespace

void UGameViewportClient::Draw(FViewport* InViewport)
{
	UWorld* World = GetWorld();
	if (!InViewport || !World) return;
	const FIntPoint Size = InViewport->GetSizeXY();
	APlayerController* Player = UGameplayStatics::GetPlayerController(World, 0);
	APawn* Pawn = Player ? Player->GetPawn() : nullptr;
	UCameraComponent* Camera = Pawn ? Pawn->FindComponentByClass<UCameraComponent>() : nullptr;
	if (!Camera || !World->Scene || Size.X <= 0 || Size.Y <= 0)
	{
		// Nobody looks at the world: the viewport shows black (it starts so).
		if (bViewportHoldsPicture) ClearViewport(InViewport);
		bViewportHoldsPicture = false;
		return;
	}

	FSceneViewFamilyContext ViewFamily(FSceneViewFamily::ConstructionValues(InViewport, World->Scene, FEngineShowFlags(ESFIM_Game))
		.SetTime(World->GetTime())
		.SetRealtimeUpdate(true));
	ViewFamily.ViewExtensions = FSceneViewExtensions::GatherActiveExtensions(FSceneViewExtensionContext(InViewport));
	for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily.ViewExtensions) Extension->SetupViewFamily(ViewFamily);

	FMinimalViewInfo ViewInfo;
	Camera->GetCameraView(World->GetDeltaSeconds(), ViewInfo);
	FSceneViewInitOptions Options;
	Options.ViewFamily = &ViewFamily;
	Options.SetViewRectangle(FIntRect(FIntPoint(0, 0), Size));
	Options.ViewOrigin = ViewInfo.Location;
	Options.ViewRotationMatrix = FInverseRotationMatrix(ViewInfo.Rotation) * ViewAxes;
	Options.ProjectionMatrix = ProjectionFor(ViewInfo, Size);
	Options.ViewActor = Pawn;
	Options.PlayerIndex = 0;
	Options.FOV = ViewInfo.FOV;
	Options.DesiredFOV = ViewInfo.DesiredFOV;
	Options.BackgroundColor = FLinearColor::Black();
	FSceneView* View = new FSceneView(Options);
	ViewFamily.Views.Add(View);
	View->StartFinalPostprocessSettings(ViewInfo.Location);
	View->OverridePostProcessSettings(ViewInfo.PostProcessSettings, ViewInfo.PostProcessBlendWeight);
	View->EndFinalPostprocessSettings(Options);
	View->SetupAntiAliasingMethod();
	for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily.ViewExtensions) Extension->SetupView(ViewFamily, *View);

	bViewportHoldsPicture = true;
	FCanvas Canvas(InViewport, nullptr, World, GMaxRHIFeatureLevel);
	FModuleManager::GetModuleChecked<IRendererModule>(TEXT("Renderer")).BeginRenderingViewFamily(&Canvas, &ViewFamily);
}
