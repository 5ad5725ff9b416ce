/*
 * Collects lines on the game thread and draws them into a render target on the render thread.
 * Items turn themselves into lines through AddLine; a flush moves the whole batch into one render
 * command, which hands each line to the rasterizer. Immediate mode flushes after each item,
 * otherwise lines wait for an explicit flush or the destructor.
 */
#include "CanvasItem.h"
#include "CanvasTypes.h"
#include "CanvasLineRasterizer.h"
#include "RenderResource.h"
#include "RenderingThread.h"

FCanvas::FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer*, UWorld* InWorld, ERHIFeatureLevel::Type InFeatureLevel, ECanvasDrawMode InDrawMode, float InDPIScale)
	: RenderTarget(InRenderTarget), World(InWorld), FeatureLevel(InFeatureLevel), DrawMode(InDrawMode), DPIScale(InDPIScale)
{
}

FCanvas::FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer*, const FGameTime&, ERHIFeatureLevel::Type InFeatureLevel, float InDPIScale)
	: RenderTarget(InRenderTarget), FeatureLevel(InFeatureLevel), DPIScale(InDPIScale)
{
}

FCanvas::~FCanvas()
{
	if (Lines.Num() > 0) Flush_GameThread();
}

void FCanvas::DrawItem(FCanvasItem& Item)
{
	Item.Draw(this);
	if (DrawMode == CDM_ImmediateDrawing) Flush_GameThread();
}

void FCanvas::DrawItem(FCanvasItem& Item, const FVector2D& InPosition)
{
	Item.Position = InPosition;
	DrawItem(Item);
}

void FCanvas::AddLine(const FVector2D& Start, const FVector2D& End, const FLinearColor& Color, float Thickness)
{
	// Scaled to pixels on entry, so at a scale of 1.5 a start of (10, 20) with thickness 2 is
	// stored as (15, 30) with thickness 3.
	Lines.Add({Start * DPIScale, End * DPIScale, Color, Thickness * DPIScale});
}

void FCanvas::Flush_GameThread(bool bForce)
{
	if (!RenderTarget || (Lines.Num() == 0 && !bForce)) return;
	TArray<FLineBatchItem> Batch = MoveTemp(Lines);
	Lines.Reset();
	// The command runs later and holds only this raw pointer, so the render target must outlive
	// it. The canvas need not, since the batch is moved into the command.
	FRenderTarget* Target = RenderTarget;
	ENQUEUE_RENDER_COMMAND(CanvasFlushCommand)([Target, Batch = MoveTemp(Batch)](FRHICommandListImmediate& RHICmdList) {
		FRHITexture* Texture = Target->GetRenderTargetTexture().GetReference();
		if (!Texture) return;
		for (const FLineBatchItem& Line : Batch) CanvasLineRasterizer::DrawLine(*Texture, Line.Start, Line.End, Line.Color, Line.Thickness);
	});
}

void FCanvasLineItem::Draw(FCanvas* InCanvas)
{
	if (InCanvas) InCanvas->AddLine(FVector2D(Origin.X, Origin.Y), FVector2D(EndPos.X, EndPos.Y), Color, LineThickness);
}
