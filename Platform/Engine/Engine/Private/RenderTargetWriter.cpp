#include "RenderTargetWriter.h"

#include "Engine/TextureRenderTarget2D.h"
#include "TextureResource.h"

void FRenderTargetWriter::EnqueueWrite(UTextureRenderTarget2D* RenderTarget, TFunction<FLinearColor(int32 X, int32 Y)> Pixel, bool bLeaveSamplable)
{
	if (!RenderTarget || !Pixel) return;
	FTextureRenderTargetResource* Resource = RenderTarget->GameThread_GetRenderTargetResource();
	if (!Resource) return;
	ENQUEUE_RENDER_COMMAND(WriteRenderTarget)([Resource, Pixel = MoveTemp(Pixel), bLeaveSamplable](FRHICommandListImmediate& RHICmdList) {
		FRHITexture* Texture = Resource->GetRenderTargetTexture().GetReference();
		if (!Texture) return;
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Texture, ERenderTargetActions::Load_Store), TEXT("WriteRenderTarget"));
		const FIntPoint Extent = Texture->GetSizeXY();
		const int32 Bytes = GetPixelFormatBytes(Texture->GetFormat());
		uint8* Data = Texture->GetData();
		for (int32 Y = 0; Y < Extent.Y; ++Y)
		{
			for (int32 X = 0; X < Extent.X; ++X) WriteTexel(Texture->GetFormat(), Pixel(X, Y), Data + (int64(Y) * Extent.X + X) * Bytes);
		}
		RHICmdList.EndRenderPass();
		if (bLeaveSamplable) RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::RTV, ERHIAccess::SRVMask));
	});
}
