/*
 * Renders one camera off-screen and hands the picture to the render thread as a texture. Tick
 * leads to RenderCapture, which builds a view family, puts one scene view in it, queues the
 * rendering and then makes the texture readable by shaders. Family and view last for a single
 * capture, while the render target and the view state persist between captures. Two atomics carry
 * the hand-over: the target pointer is stored first and the render count after it, so a reader
 * that sees the count can rely on the pointer.
 */
#include "CameraFrameSource.h"

#include "Camera/CameraComponent.h"
#include "CanvasTypes.h"
#include "CaptureRenderTarget.h"
#include "CineCameraComponent.h"
#include "CoreGlobals.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "HAL/RunnableThread.h"
#include "LegacyScreenPercentageDriver.h"
#include "Modules/ModuleManager.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "RHICommandList.h"
#include "SceneView.h"
#include "TextureResource.h"

#include <cmath>

namespace
{
// The first capture renders the family this often, so that temporal history and exposure have settled before the
// grabber sees a picture.
constexpr int32 WarmUpRenders = 4;

float ClampScreenPercentage(float Value)
{
	// Every ordered comparison with NaN is false, so it is caught here rather than left to the
	// operand order of Min and Max.
	if (std::isnan(Value)) return 100.0f;
	return FMath::Max(FMath::Min(Value, 100.0f), 5.0f);
}

void CopyLiveActors(const TArray<AActor*>& From, TArray<TWeakObjectPtr<AActor>>& To)
{
	To.Reserve(From.Num());
	for (AActor* Actor : From)
	{
		// Nulls are dropped, so a show-only list of nothing but nulls ends up empty and restricts
		// nothing. Actors that die later keep their stale entries, and such a list still restricts
		// the view.
		if (Actor) To.Add(Actor);
	}
}
} // namespace

// An invalid camera leaves World empty and the view state unallocated, and each later Tick then
// does nothing.
FCameraFrameSource::FCameraFrameSource(UCameraComponent* InCamera, int32 InWidth, int32 InHeight, float InScreenPercentage,
	ERenderChannel InRenderChannel, UMaterialInterface* InCustomPostProcessMaterial, float TargetFPS, const TArray<AActor*>& InShowOnlyActors,
	const TArray<AActor*>& InHiddenActors)
	: Camera(InCamera)
	, Width(InWidth < 1 ? DefaultWidth : InWidth)
	, Height(InHeight < 1 ? DefaultHeight : InHeight)
	, ScreenPercentage(ClampScreenPercentage(InScreenPercentage))
	, RenderChannel(InRenderChannel)
	, CustomPostProcessMaterial(InCustomPostProcessMaterial)
{
	CopyLiveActors(InShowOnlyActors, ShowOnlyActors);
	CopyLiveActors(InHiddenActors, HiddenActors);
	if (InCamera && !InCamera->IsGarbage())
	{
		UWorld* CameraWorld = InCamera->GetWorld();
		World = CameraWorld;
		if (IsValid(CameraWorld)) ViewState.Allocate(CameraWorld->GetFeatureLevel());
		GAreScreenMessagesEnabled = false;
	}
}

FCameraFrameSource::~FCameraFrameSource()
{
	ViewState.Destroy();
	// A source that never made a target passes null here, which the release ignores.
	ReleaseCaptureRenderTarget(RenderTarget.exchange(nullptr));
}

UTextureRenderTarget2D* FCameraFrameSource::GetOrCreateRenderTarget() const
{
	// Game thread only, so there is one maker; the store publishes the target to the render thread.
	if (UTextureRenderTarget2D* Existing = RenderTarget.load(std::memory_order_relaxed)) return Existing;
	UTextureRenderTarget2D* Target = CreateCaptureRenderTarget(Width, Height);
	RenderTarget.store(Target, std::memory_order_release);
	return Target;
}

TRefCountPtr<FRHITexture> FCameraFrameSource::GetFrameTexture()
{
	// This check comes first because its acquire load pairs with the release store in
	// RenderCapture: once it passes, the target and the warm-up renders queued before it are in
	// place.
	if (!HasCaptured()) return nullptr;
	UTextureRenderTarget2D* Target = RenderTarget.load(std::memory_order_acquire);
	if (!Target) return nullptr;
	FTextureRenderTargetResource* Resource = Target->GetRenderTargetResource();
	if (!Resource || !Resource->IsInitialized()) return nullptr;
	return Resource->GetRenderTargetTexture();
}

void FCameraFrameSource::Tick(float DeltaTime)
{
	// When the camera or world dies, capturing stops, but the target and count stay, so
	// GetFrameTexture can still return the last picture.
	if (World.IsValid() && Camera.IsValid()) RenderCapture();
}

void FCameraFrameSource::RenderCapture()
{
	UWorld* CaptureWorld = World.Get();
	if (!IsValid(CaptureWorld) || !CaptureWorld->Scene) return;

	// Building the family also makes the render target on the first capture, because the family
	// needs its resource.
	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = BuildViewFamily(CaptureWorld->GetTime());
	if (!Family) return;
	FSceneView* View = BuildSceneView(*Family, FIntPoint(Width, Height));
	if (!View) return;

	UTextureRenderTarget2D* Target = GetOrCreateRenderTarget();
	// True clears the target, so nothing of the previous capture remains under the new one.
	Target->UpdateResourceImmediate(true);
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	if (!Resource) return;

	// Every capture gives the view state its own Lumen scene for this scene.
	if (FSceneViewStateInterface* State = ViewState.GetReference()) State->AddLumenSceneData(CaptureWorld->Scene, 1.0f);

	{
		// Deferred mode collects canvas items until a flush, so the box lines reach the target
		// only through the explicit flush below.
		FCanvas Canvas(Resource, nullptr, CaptureWorld, GMaxRHIFeatureLevel, FCanvas::CDM_DeferDrawing, 1.0f);
		IRendererModule& Renderer = FModuleManager::GetModuleChecked<IRendererModule>(TEXT("Renderer"));
		if (RenderCount.load(std::memory_order_relaxed) < WarmUpRenders)
		{
			for (int32 Render = 0; Render < WarmUpRenders; ++Render) Renderer.BeginRenderingViewFamily(&Canvas, Family.Get());
			// The render target was published above; the count tells the render thread it may use it.
			RenderCount.store(WarmUpRenders, std::memory_order_release);
		}
		else
		{
			Renderer.BeginRenderingViewFamily(&Canvas, Family.Get());
		}

		if (RenderChannel == ERenderChannel::BoundingBox2D)
		{
			DrawBoundingBoxes2D(&Canvas, View);
			// Flushed before the transition is queued, since the boxes must be drawn while the
			// texture is still a render target.
			Canvas.Flush_GameThread(false);
		}
	}

	// The grabber samples the texture in a pixel shader and adds no transition of its own.
	auto TransitionToSRV = [Resource](FRHICommandListImmediate& RHICmdList) {
		if (FRHITexture* Texture = Resource->GetRenderTargetTexture())
		{
			RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::RTV, ERHIAccess::SRVGraphicsPixel));
		}
	};
	// With no separate render thread the transition runs at once; otherwise it is queued, which
	// places it after the rendering commands queued above.
	if (IsInRenderingThread() || (!GIsThreadedRendering && IsInGameThread()))
	{
		TransitionToSRV(FRHICommandListExecutor::GetImmediateCommandList());
	}
	else
	{
		ENQUEUE_RENDER_COMMAND(TransitionTextureSRVState)(MoveTemp(TransitionToSRV));
	}
	// The family context deletes its view as the last reference goes.
}

TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> FCameraFrameSource::BuildViewFamily(const FGameTime& Time)
{
	UWorld* CaptureWorld = World.Get();
	if (!IsValid(CaptureWorld) || !Camera.IsValid() || !CaptureWorld->Scene) return nullptr;
	UTextureRenderTarget2D* Target = GetOrCreateRenderTarget();
	FTextureRenderTargetResource* Resource = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
	if (!Resource) return nullptr;

	FEngineShowFlags ShowFlags(ESFIM_Game);
	// The flags must be complete before the family is constructed, because it takes its own copy
	// of them.
	ApplyChannelShowFlags(ShowFlags);

	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = MakeShared<FSceneViewFamilyContext, ESPMode::ThreadSafe>(
		FSceneViewFamily::ConstructionValues(Resource, CaptureWorld->Scene, ShowFlags).SetTime(Time).SetRealtimeUpdate(true));
	ApplyChannelToFamily(*Family);
	Family->bOverrideVirtualTextureThrottle = true;

	// The family takes ownership of the driver. The percentage becomes a fraction: 50 gives 0.5.
	Family->SetScreenPercentageInterface(new FLegacyScreenPercentageDriver(*Family, ScreenPercentage * 0.01f));
	// Set last, this overrides whatever the channel chose for the flag: 50 turns it on, 100 turns
	// it off.
	Family->EngineShowFlags.ScreenPercentage = ScreenPercentage < 100.0f;
	return Family;
}

// Adds one view to the family, which then owns it; the caller must not delete the returned
// pointer. Null means that the camera or world is gone and the family is left without a view.
FSceneView* FCameraFrameSource::BuildSceneView(FSceneViewFamily& Family, FIntPoint Size)
{
	UCameraComponent* ViewCamera = Camera.Get();
	UWorld* CaptureWorld = World.Get();
	if (!ViewCamera || !IsValid(CaptureWorld)) return nullptr;

	FMinimalViewInfo ViewInfo;
	ViewCamera->GetCameraView(CaptureWorld->GetDeltaSeconds(), ViewInfo);

	// The engine's view axes: X right, Y up, Z forward, from the world's X forward, Y right, Z up.
	const FMatrix ViewRotationMatrix = FQuatRotationMatrix(ViewCamera->GetComponentTransform().GetRotation()).Inverse() *
		FMatrix(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));

	const float AspectRatio = float(Size.X) / float(Size.Y);
	float FieldOfView = ViewInfo.FOV;
	FMatrix ProjectionMatrix;
	if (ViewInfo.ProjectionMode == ECameraProjectionMode::Perspective)
	{
		// Half the angle in radians: the factor is pi / 360, so 90 degrees gives about 0.785.
		float HalfFOV = FieldOfView * 0.0087266f;
		const UCineCameraComponent* CineCamera = Cast<UCineCameraComponent>(ViewCamera);
		if (CineCamera && CineCamera->CurrentFocalLength > 0.0f)
		{
			// A cine camera's angle comes from its lens: a 36 mm sensor, squeeze 1 and an 18 mm
			// focal length give atan(1), 45 degrees to each side. FieldOfView is recomputed to 90
			// so that the view options agree with the matrix.
			HalfFOV = std::atan(CineCamera->Filmback.SensorWidth * CineCamera->LensSettings.SqueezeFactor / (2.0f * CineCamera->CurrentFocalLength));
			FieldOfView = 2.0f * HalfFOV * 57.29578f;
		}
		const float InvTan = 1.0f / std::tan(HalfFOV);
		// The horizontal angle rules and the vertical follows from the aspect ratio: 90 degrees at
		// 1280 × 720 scales X by 1 and Y by about 1.78. Depth is reversed, near plane / distance:
		// 1 at the near plane, falling towards 0.
		ProjectionMatrix = FMatrix(FPlane(InvTan, 0, 0, 0), FPlane(0, AspectRatio * InvTan, 0, 0), FPlane(0, 0, 0, 1),
			FPlane(0, 0, GNearClippingPlane, 0));
	}
	else
	{
		const float HalfWidth = ViewCamera->OrthoWidth * 0.5f;
		const float HalfHeight = HalfWidth / AspectRatio;
		// Keeps an orthographic width of 0 from dividing by zero; the scale is then 1.
		auto InverseOrOne = [](float V) { return V != 0.0f ? 1.0f / V : 1.0f; };
		// Depth is reversed here too: 1 at distance 0 and 0 at 262144 units. A width of 1024 at
		// 16:9 gives half sizes of 512 and 288.
		ProjectionMatrix = FMatrix(FPlane(InverseOrOne(HalfWidth), 0, 0, 0), FPlane(0, InverseOrOne(HalfHeight), 0, 0),
			FPlane(0, 0, -1.0f / 262144.0f, 0), FPlane(0, 0, 1, 1));
	}

	FSceneViewInitOptions Options;
	Options.ViewFamily = &Family;
	// Passing the same state on every capture is what carries temporal history and exposure from
	// one picture to the next.
	Options.SceneViewStateInterface = ViewState.GetReference();
	Options.ViewActor = ViewCamera->GetOwner();
	Options.ViewOrigin = ViewInfo.Location;
	Options.ViewRotationMatrix = ViewRotationMatrix;
	Options.ProjectionMatrix = ProjectionMatrix;
	Options.SetViewRectangle(FIntRect(FIntPoint(0, 0), Size));
	Options.SetConstrainedViewRectangle(FIntRect(FIntPoint(0, 0), Size));
	Options.FOV = FieldOfView;
	Options.DesiredFOV = FieldOfView;
	Options.bExcludeFromSceneTextureExtents = true;
	if (RenderChannel == ERenderChannel::SceneDepth)
	{
		if (const AWorldSettings* Settings = CaptureWorld->GetWorldSettings()) Options.WorldToMetersScale = Settings->WorldToMeters;
	}

	FSceneView* View = new FSceneView(Options);
	Family.Views.Add(View);
	View->ViewLocation = ViewInfo.Location;
	View->ViewRotation = ViewInfo.Rotation;
	ApplyChannelAntiAliasing(*View);

	// Start resets the final settings and blends in the volumes at the camera's location, so the
	// channel's overrides must come after it, and before End completes the result.
	View->StartFinalPostprocessSettings(View->ViewLocation);
	ApplyChannelPostProcess(*View, ViewInfo);
	View->EndFinalPostprocessSettings(Options);

	// The primitive ids are gathered anew for each view, so components registered since the last
	// capture are included.
	ApplySelectiveRendering(*View);
	return View;
}
