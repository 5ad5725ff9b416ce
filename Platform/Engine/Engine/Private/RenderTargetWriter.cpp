/*
 * Fills a render target from a callback, row by row, on the render thread. The per-pixel form
 * wraps its callback in a row callback and shares the same path. Callbacks run after the
 * enqueueing call may have returned, so whatever they capture must still be valid then.
 */
#include "RenderTargetWriter.h"

#include "Engine/TextureRenderTarget2D.h"
#include "TextureResource.h"

void FRenderTargetWriter::EnqueueWrite(UTextureRenderTarget2D* RenderTarget, TFunction<FLinearColor(int32 X, int32 Y)> Pixel, bool bLeaveSamplable)
{
	if (!Pixel) return;
	EnqueueWriteRows(RenderTarget, [Pixel = MoveTemp(Pixel)](int32 Y, FLinearColor* Row, int32 Width) {
		for (int32 X = 0; X < Width; ++X) Row[X] = Pixel(X, Y);
	}, bLeaveSamplable);
}

void FRenderTargetWriter::EnqueueWriteRows(UTextureRenderTarget2D* RenderTarget, TFunction<void(int32 Y, FLinearColor* Row, int32 Width)> Row,
	bool bLeaveSamplable)
{
	if (!RenderTarget || !Row) return;
	FTextureRenderTargetResource* Resource = RenderTarget->GameThread_GetRenderTargetResource();
	if (!Resource) return;
	ENQUEUE_RENDER_COMMAND(WriteRenderTarget)([Resource, Row = MoveTemp(Row), bLeaveSamplable](FRHICommandListImmediate& RHICmdList) {
		FRHITexture* Texture = Resource->GetRenderTargetTexture().GetReference();
		if (!Texture) return;
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Texture, ERenderTargetActions::Load_Store), TEXT("WriteRenderTarget"));
		const FIntPoint Extent = Texture->GetSizeXY();
		// 64-bit, so that Y * RowBytes does not overflow on large targets.
		const int64 RowBytes = int64(Extent.X) * GetPixelFormatBytes(Texture->GetFormat());
		TArray<FLinearColor> Colors;
		// One buffer serves the rows in turn and starts uninitialised, so the callback must write
		// Width colours each time.
		Colors.SetNumUninitialized(Extent.X);
		uint8* Data = Texture->GetData();
		for (int32 Y = 0; Y < Extent.Y && RowBytes > 0; ++Y)
		{
			Row(Y, Colors.GetData(), Extent.X);
			WriteTexelRow(Texture->GetFormat(), Colors.GetData(), Extent.X, Data + Y * RowBytes);
		}
		RHICmdList.EndRenderPass();
		// Done after the pass ends; without the flag, no transition out of render target access is
		// queued here.
		if (bLeaveSamplable) RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::RTV, ERHIAccess::SRVMask));
	});
}
