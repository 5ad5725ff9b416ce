// Texture resources of the engine: the render-thread side of UTexture and of render targets.
#pragma once

#include "CoreMinimal.h"
#include "RenderResource.h"

class UTextureRenderTarget2D;

class ENGINE_API FTextureResource : public FTexture
{
public:
	~FTextureResource() override = default;
	virtual class FTextureRenderTargetResource* GetTextureRenderTargetResource() { return nullptr; }
	// Render thread: the resource's texture (every texture here is two-dimensional); null before it is made.
	FRHITexture* GetTexture2DRHI() const { return TextureRHI.GetReference(); }
};

class ENGINE_API FTextureRenderTargetResource : public FTextureResource, public FRenderTarget
{
public:
	FTextureRenderTargetResource* GetTextureRenderTargetResource() override { return this; }
	void ReleaseRHI() override;
};

// A 2D render target's texture: render-targetable and samplable, created in a samplable state.
class ENGINE_API FTextureRenderTarget2DResource : public FTextureRenderTargetResource
{
public:
	FTextureRenderTarget2DResource(const TCHAR* InName, FIntPoint InSize, EPixelFormat InFormat, const FLinearColor& InClearColor);
	void InitRHI(FRHICommandListBase& RHICmdList) override;
	FIntPoint GetSizeXY() const override { return Size; }
	uint32 GetSizeX() const override { return uint32(Size.X); }
	uint32 GetSizeY() const override { return uint32(Size.Y); }
	// Render thread: fills the texture with the clear colour and leaves it samplable.
	void ClearTarget(FRHICommandListImmediate& RHICmdList);

private:
	FString Name;
	FIntPoint Size;
	EPixelFormat Format;
	FLinearColor ClearColor;
};
