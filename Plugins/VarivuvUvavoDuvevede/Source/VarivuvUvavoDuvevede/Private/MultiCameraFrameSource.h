// FMultiCameraFrameSource: several cameras as one picture, a grid of equal tiles filled left to right, then top to
// bottom. Each camera renders at tile size through a camera source of its own (its own channel, material and
// actor lists); once per rendered frame, at the render thread's end of frame, the tiles are drawn into a
// composite render target, which the grabber reads.
#pragma once

#include "CoreMinimal.h"
#include "RuntimeFrameSource.h"
#include "RuntimeSelectiveRenderingSettings.h"
#include "Tickable.h"
#include "UObject/WeakObjectPtr.h"

#include <atomic>

class FCameraFrameSource;
class FTextureRenderTargetResource;
class UCameraComponent;
class UMaterialInterface;
class UTextureRenderTarget2D;
class UWorld;

class FMultiCameraFrameSource : public IRuntimeFrameSource, public FTickableGameObject
{
public:
	// Game thread. Columns and rows below 1 become 1, tile sizes below 1 become 640 × 360. The j-th entry of each
	// settings array goes with Cameras[j] (skipped entries count); a missing entry means Default, no material and
	// no actor lists. Null and garbage cameras get no tile; cameras beyond Columns × Rows are ignored.
	FMultiCameraFrameSource(const TArray<UCameraComponent*>& Cameras, int32 InColumns, int32 InRows, int32 InTileWidth, int32 InTileHeight,
		float ScreenPercentage, const TArray<ERenderChannel>& RenderChannels, float TargetFPS,
		const TArray<UMaterialInterface*>& CustomPostProcessMaterials,
		const TArray<FRuntimeSelectiveRenderingSettings>& SelectiveRenderingSettingsArray);
	// Game thread: waits until no merge runs or can start, then releases the cameras and the composite.
	~FMultiCameraFrameSource() override;

	// Render thread: null until every camera has made its first capture; then the composite.
	TRefCountPtr<FRHITexture> GetFrameTexture() override;
	FIntPoint GetFrameSize() const override { return FIntPoint(CompositeWidth, CompositeHeight); }
	FIntRect GetCaptureRect() const override { return FIntRect(FIntPoint(0, 0), GetFrameSize()); }
	FIntPoint GetTextureSize() const override { return GetFrameSize(); }
	EPixelFormat GetPixelFormat() const override { return PF_FloatRGBA; }
	bool IsFinalColor() const override { return false; }
	bool HasCPUFrame() const override { return true; }
	bool ReadCPUFrame(FCapturedFrameDataExt& OutFrame) override { return false; }
	// Game thread: the composite, made now when it does not exist yet.
	UTextureRenderTarget2D* GetRenderTarget() const override { return GetOrCreateCompositeRenderTarget(); }

	// Game thread: asks for one merge at the end of this frame's rendering.
	void Tick(float DeltaTime) override;
	TStatId GetStatId() const override { return TStatId(); }

	int32 GetColumns() const { return Columns; }
	int32 GetRows() const { return Rows; }
	FIntPoint GetTileSize() const { return FIntPoint(TileWidth, TileHeight); }
	// In tile order.
	const TArray<TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe>>& GetCameraSources() const { return CameraSources; }

private:
	UTextureRenderTarget2D* GetOrCreateCompositeRenderTarget() const;
	// Render thread, at every end of frame once registered.
	void OnEndFrameRenderThread();
	// Render thread: draws every camera that has a picture into its tile of the composite.
	void MergeCameras();

	int32 Columns;
	int32 Rows;
	int32 TileWidth;
	int32 TileHeight;
	int32 CompositeWidth;
	int32 CompositeHeight;
	// Fixed after construction; the render thread reads it while merging.
	TArray<TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe>> CameraSources;
	// Made once, on first need, and kept in the root set while this source holds it. Published to the render
	// thread with release stores.
	mutable std::atomic<UTextureRenderTarget2D*> CompositeRenderTarget{nullptr};
	std::atomic<FTextureRenderTargetResource*> CompositeResource{nullptr};
	TWeakObjectPtr<UWorld> World;
	FDelegateHandle EndFrameHandle;
	// Set by each useful tick, consumed by the end-of-frame merge: one merge per request, never two.
	std::atomic<bool> bMergePending{false};
};
