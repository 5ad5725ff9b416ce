// Render resources: objects whose RHI side is made and freed on the render thread.
#pragma once

#include "CoreMinimal.h"
#include "RHI.h"

#include <atomic>

class RENDERCORE_API FRenderResource
{
public:
	virtual ~FRenderResource();
	// Render thread.
	virtual void InitRHI(FRHICommandListBase& RHICmdList) {}
	virtual void ReleaseRHI() {}
	void InitResource(FRHICommandListBase& RHICmdList);
	void ReleaseResource();
	// Any thread; set once InitResource has run, cleared by ReleaseResource.
	bool IsInitialized() const { return bInitialized.load(); }

private:
	std::atomic<bool> bInitialized{false};
};

// Game thread: enqueues InitResource / ReleaseResource.
RENDERCORE_API void BeginInitResource(FRenderResource* Resource);
RENDERCORE_API void BeginReleaseResource(FRenderResource* Resource);

// A texture resource: the RHI texture and the sampler it is read with.
class RENDERCORE_API FTexture : public FRenderResource
{
public:
	FTextureRHIRef TextureRHI;
	FSamplerStateRHIRef SamplerStateRHI;
	virtual uint32 GetSizeX() const { return TextureRHI ? uint32(TextureRHI->GetSizeXY().X) : 0; }
	virtual uint32 GetSizeY() const { return TextureRHI ? uint32(TextureRHI->GetSizeXY().Y) : 0; }
	void ReleaseRHI() override;
};

// Something that can be rendered to.
class RENDERCORE_API FRenderTarget
{
public:
	virtual ~FRenderTarget() = default;
	// Render thread.
	virtual const FTextureRHIRef& GetRenderTargetTexture() const { return RenderTargetTextureRHI; }
	virtual FIntPoint GetSizeXY() const = 0;
	virtual float GetDisplayGamma() const { return 2.2f; }

protected:
	FTextureRHIRef RenderTargetTextureRHI;
};
