// FCameraFrameSource: records what one camera component sees, whatever the game viewport shows. Every engine tick
// it builds a view family and a scene view from the camera and has the renderer draw them into a render target of
// its own, whose texture it hands to the frame grabber. The render channel, an optional post-process material and
// the show-only and hidden actor lists choose what the picture shows (CameraRenderChannels.cpp).
#pragma once

#include "CoreMinimal.h"
#include "RuntimeFrameSource.h"
#include "RuntimeSelectiveRenderingSettings.h"
#include "SceneTypes.h"
#include "Tickable.h"
#include "UObject/WeakObjectPtr.h"

#include <atomic>

class AActor;
class FCanvas;
struct FEngineShowFlags;
class FSceneView;
class FSceneViewFamily;
class FSceneViewFamilyContext;
class UCameraComponent;
class UMaterialInterface;
class UTextureRenderTarget2D;
class UWorld;
struct FGameTime;

class FCameraFrameSource : public IRuntimeFrameSource, public FTickableGameObject
{
public:
	// Game thread. Width and Height below 1 become 1280 × 720; ScreenPercentage is clamped to [5, 100] (NaN: 100).
	// TargetFPS paces nothing: the source renders on every tick and the grabber sets a recording's rate. A valid
	// camera switches the engine's on-screen debug messages off for good.
	FCameraFrameSource(UCameraComponent* InCamera, int32 InWidth, int32 InHeight, float InScreenPercentage, ERenderChannel InRenderChannel,
		UMaterialInterface* InCustomPostProcessMaterial, float TargetFPS, const TArray<AActor*>& InShowOnlyActors,
		const TArray<AActor*>& InHiddenActors);
	// Game thread: releases the view state and the render target (out of the root set, to the collector).
	~FCameraFrameSource() override;

	// Render thread: the render target's texture once the first capture (four renders) is made; null before. It
	// never makes the render target.
	TRefCountPtr<FRHITexture> GetFrameTexture() override;
	FIntPoint GetFrameSize() const override { return FIntPoint(Width, Height); }
	FIntRect GetCaptureRect() const override { return FIntRect(FIntPoint(0, 0), FIntPoint(Width, Height)); }
	FIntPoint GetTextureSize() const override { return FIntPoint(Width, Height); }
	EPixelFormat GetPixelFormat() const override { return PF_FloatRGBA; }
	bool IsFinalColor() const override { return false; }
	// Render thread.
	bool HasCPUFrame() const override { return HasCaptured(); }
	// Game thread: the render target, made now when no capture has made it yet.
	UTextureRenderTarget2D* GetRenderTarget() const override { return GetOrCreateRenderTarget(); }

	// Game thread, once per engine frame: one capture while the camera and its world live.
	void Tick(float DeltaTime) override;
	TStatId GetStatId() const override { return TStatId(); }

	// Any thread: the first capture (the one that renders four times) has been made.
	bool HasCaptured() const { return RenderCount.load(std::memory_order_acquire) > 3; }

	ERenderChannel GetRenderChannel() const { return RenderChannel; }
	float GetScreenPercentage() const { return ScreenPercentage; }

	static constexpr int32 DefaultWidth = 1280;
	static constexpr int32 DefaultHeight = 720;

private:
	UTextureRenderTarget2D* GetOrCreateRenderTarget() const;
	void RenderCapture();
	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> BuildViewFamily(const FGameTime& Time);
	FSceneView* BuildSceneView(FSceneViewFamily& Family, FIntPoint Size);

	// The channel's part of the family, the view and the capture (CameraRenderChannels.cpp).
	bool IsCustomMaterialMode() const;
	void ApplyChannelShowFlags(FEngineShowFlags& ShowFlags) const;
	void ApplyChannelToFamily(FSceneViewFamily& Family) const;
	void ApplyChannelAntiAliasing(FSceneView& View) const;
	void ApplyChannelPostProcess(FSceneView& View, const struct FMinimalViewInfo& ViewInfo) const;
	void ApplySelectiveRendering(FSceneView& View) const;
	void DrawBoundingBoxes2D(FCanvas* Canvas, const FSceneView* View) const;
	static UMaterialInterface* LoadChannelMaterial(const TCHAR* AssetPath);
	// A box's colour: bright and saturated, from nothing but the actor's address.
	static FLinearColor BoundingBoxColor(const AActor* Actor);

	TWeakObjectPtr<UCameraComponent> Camera;
	// The camera's world when the source was made; empty for a camera that was not valid then.
	TWeakObjectPtr<UWorld> World;
	int32 Width;
	int32 Height;
	float ScreenPercentage;
	ERenderChannel RenderChannel;
	TWeakObjectPtr<UMaterialInterface> CustomPostProcessMaterial;
	// Made once, on first need, and kept in the root set for the source's life (that is the source's hold on it).
	// Published to the render thread before RenderCount changes: stored with release, loaded with acquire.
	mutable std::atomic<UTextureRenderTarget2D*> RenderTarget{nullptr};
	// The renderer's persistent state of this view (temporal history, exposure, Lumen scene).
	FSceneViewStateReference ViewState;
	// 0 until the first capture, 4 from then on. Written on the game thread after the render target exists
	// (release), read by the render thread (acquire).
	std::atomic<int32> RenderCount{0};
	TArray<TWeakObjectPtr<AActor>> ShowOnlyActors;
	TArray<TWeakObjectPtr<AActor>> HiddenActors;
};
