/*
 * Passes on the texture and format of a weakly held render target, looked up anew at each call,
 * while the frame size stays as the constructor set it.
 */
#include "RenderTargetFrameSource.h"

#include "Engine/TextureRenderTarget2D.h"
#include "TextureResource.h"

FRenderTargetFrameSource::FRenderTargetFrameSource(UTextureRenderTarget2D* InRenderTarget, int32 Width, int32 Height)
	: RenderTarget(InRenderTarget), FrameSize(0, 0)
{
	// Both sides must be given: 1920 x 0 falls back to the target's own size, and without a live
	// target the size stays 0 x 0.
	if (Width >= 1 && Height >= 1)
	{
		FrameSize = FIntPoint(Width, Height);
	}
	else if (UTextureRenderTarget2D* Target = RenderTarget.Get())
	{
		FrameSize = FIntPoint(Target->SizeX, Target->SizeY);
	}
}

TRefCountPtr<FRHITexture> FRenderTargetFrameSource::GetFrameTexture()
{
	UTextureRenderTarget2D* Target = RenderTarget.Get();
	if (!IsValid(Target)) return nullptr;
	FTextureRenderTargetResource* Resource = Target->GetRenderTargetResource();
	if (!Resource || !Resource->IsInitialized()) return nullptr;
	return Resource->GetRenderTargetTexture();
}

EPixelFormat FRenderTargetFrameSource::GetPixelFormat() const
{
	const UTextureRenderTarget2D* Target = RenderTarget.Get();
	return Target ? Target->GetFormat() : PF_Unknown;
}

UTextureRenderTarget2D* FRenderTargetFrameSource::GetRenderTarget() const { return RenderTarget.Get(); }
