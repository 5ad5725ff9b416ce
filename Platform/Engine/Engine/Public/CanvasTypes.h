// FCanvas: 2D drawing over a render target. Items are batched on the game thread and drawn into the target on the
// render thread when the canvas is flushed (Flush_GameThread, or at destruction when it has items left), over
// what the target holds.
#pragma once

#include "CoreMinimal.h"
#include "Misc/GameTime.h"
#include "RHIDefinitions.h"

class FRenderTarget;
class FHitProxyConsumer;
class FCanvasItem;
class UWorld;

class ENGINE_API FCanvas
{
public:
	enum ECanvasDrawMode
	{
		CDM_DeferDrawing,
		CDM_ImmediateDrawing,
	};

	FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer* InHitProxyConsumer, UWorld* InWorld, ERHIFeatureLevel::Type InFeatureLevel,
		ECanvasDrawMode DrawMode = CDM_DeferDrawing, float InDPIScale = 1.0f);
	FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer* InHitProxyConsumer, const FGameTime& Time, ERHIFeatureLevel::Type InFeatureLevel,
		float InDPIScale = 1.0f);
	~FCanvas();
	UE_NONCOPYABLE(FCanvas)

	void DrawItem(FCanvasItem& Item);
	void DrawItem(FCanvasItem& Item, const FVector2D& InPosition);
	// Game thread: sends the batched items to the render thread (with bForce also when there are none).
	void Flush_GameThread(bool bForce = false);

	FRenderTarget* GetRenderTarget() const { return RenderTarget; }
	UWorld* GetWorld() const { return World; }
	float GetDPIScale() const { return DPIScale; }
	ECanvasDrawMode GetDrawMode() const { return DrawMode; }
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }

	// Used by items (game thread): a line to draw at the next flush.
	struct FLineBatchItem
	{
		FVector2D Start, End;
		FLinearColor Color;
		float Thickness = 0;
	};
	void AddLine(const FVector2D& Start, const FVector2D& End, const FLinearColor& Color, float Thickness);
	int32 GetNumBatchedLines() const { return Lines.Num(); }

private:
	FRenderTarget* RenderTarget = nullptr;
	UWorld* World = nullptr;
	ERHIFeatureLevel::Type FeatureLevel;
	ECanvasDrawMode DrawMode = CDM_DeferDrawing;
	float DPIScale = 1.0f;
	TArray<FLineBatchItem> Lines;
};
