/*
 * Keeps a texture's render resource in step between two threads. The game thread creates a
 * resource and publishes it in PrivateResource, while queued commands initialise it and set
 * PrivateResourceRenderThread for the render thread. Render targets build on this: a new size or
 * format replaces the resource and then queues a clear. Commands run in the order they were
 * queued, so the old resource is gone before its successor is initialised, and a clear comes after
 * the initialisation.
 */
#include "Engine/Texture.h"
#include "Engine/TextureRenderTarget.h"
#include "Engine/TextureRenderTarget2D.h"
#include "TextureResource.h"

void UTexture::UpdateResource()
{
	// The old resource goes first, so when CreateResource returns null the texture is left with
	// none.
	ReleaseResource();
	FTextureResource* NewResource = CreateResource();
	if (!NewResource) return;
	PrivateResource = NewResource;
	ENQUEUE_RENDER_COMMAND(SetTextureResource)([this, NewResource](FRHICommandListImmediate& RHICmdList) {
		PrivateResourceRenderThread = NewResource;
		NewResource->InitResource(RHICmdList);
	});
}

void UTexture::ReleaseResource()
{
	FTextureResource* Old = PrivateResource;
	if (!Old) return;
	PrivateResource = nullptr;
	// Earlier commands may still use Old, so its deletion queues up behind them instead of
	// happening here.
	ENQUEUE_RENDER_COMMAND(ReleaseTextureResource)([this, Old](FRHICommandListImmediate&) {
		if (PrivateResourceRenderThread == Old) PrivateResourceRenderThread = nullptr;
		Old->ReleaseResource();
		delete Old;
	});
}

void UTexture::BeginDestroy()
{
	Super::BeginDestroy();
	ReleaseResource();
	// Begun after the release command is queued, so that waiting on the fence covers that command
	// too.
	ReleaseFence.BeginFence();
}

void UTexture::FinishDestroy()
{
	// The release command refers to this object; it must have run before the memory goes.
	ReleaseFence.Wait();
	Super::FinishDestroy();
}

FTextureRenderTargetResource* UTextureRenderTarget::GameThread_GetRenderTargetResource() const
{
	FTextureResource* Resource = GetResource();
	return Resource ? Resource->GetTextureRenderTargetResource() : nullptr;
}

FTextureRenderTargetResource* UTextureRenderTarget::GetRenderTargetResource() const
{
	FTextureResource* Resource = GetResourceRenderThread();
	return Resource ? Resource->GetTextureRenderTargetResource() : nullptr;
}

void UTextureRenderTarget2D::InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma)
{
	// A size above 2147483647 turns negative here and CreateResource refuses it: 3000000000
	// becomes -1294967296.
	SizeX = int32(InSizeX);
	SizeY = int32(InSizeY);
	OverrideFormat = InOverrideFormat;
	bForceLinearGamma = bInForceLinearGamma;
	UpdateResource();
	UpdateResourceImmediate(true);
}

void UTextureRenderTarget2D::InitAutoFormat(uint32 InSizeX, uint32 InSizeY) { InitCustomFormat(InSizeX, InSizeY, PF_FloatRGBA, false); }

void UTextureRenderTarget2D::UpdateResourceImmediate(bool bClearRenderTarget)
{
	// The existing resource stays: captures that clear and redraw a target every frame keep one texture.
	if (!GetResource()) UpdateResource();
	FTextureRenderTargetResource* Resource = GameThread_GetRenderTargetResource();
	if (!Resource || !bClearRenderTarget) return;
	// The unchecked cast relies on CreateResource building exactly this type; an override that
	// makes another would break it.
	FTextureRenderTarget2DResource* Resource2D = static_cast<FTextureRenderTarget2DResource*>(Resource);
	ENQUEUE_RENDER_COMMAND(ClearRenderTarget2D)([Resource2D](FRHICommandListImmediate& RHICmdList) { Resource2D->ClearTarget(RHICmdList); });
}

void UTextureRenderTarget2D::ResizeTarget(uint32 InSizeX, uint32 InSizeY)
{
	// An unchanged size keeps the texture and its contents, but a missing resource is still
	// rebuilt.
	if (int32(InSizeX) == SizeX && int32(InSizeY) == SizeY && GetResource()) return;
	SizeX = int32(InSizeX);
	SizeY = int32(InSizeY);
	UpdateResource();
	UpdateResourceImmediate(true);
}

FTextureResource* UTextureRenderTarget2D::CreateResource()
{
	if (SizeX <= 0 || SizeY <= 0 || GetPixelFormatBytes(OverrideFormat) == 0) return nullptr;
	return new FTextureRenderTarget2DResource(*GetName(), FIntPoint(SizeX, SizeY), OverrideFormat, ClearColor);
}

void FTextureRenderTargetResource::ReleaseRHI()
{
	// InitRHI stores two references to one texture, so this one must be dropped as well before the
	// texture can be freed.
	RenderTargetTextureRHI.SafeRelease();
	FTextureResource::ReleaseRHI();
}

FTextureRenderTarget2DResource::FTextureRenderTarget2DResource(const TCHAR* InName, FIntPoint InSize, EPixelFormat InFormat, const FLinearColor& InClearColor)
	: Name(InName), Size(InSize), Format(InFormat), ClearColor(InClearColor)
{
}

void FTextureRenderTarget2DResource::InitRHI(FRHICommandListBase&)
{
	FTextureRHIRef Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(*Name, Size, Format)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource)
		.SetClearValue(FClearValueBinding(ClearColor))
		.SetInitialState(ERHIAccess::SRVMask));
	TextureRHI = Texture;
	RenderTargetTextureRHI = Texture;
	SamplerStateRHI = TStaticSamplerState<SF_Bilinear>::GetRHI();
}

void FTextureRenderTarget2DResource::ClearTarget(FRHICommandListImmediate& RHICmdList)
{
	if (!RenderTargetTextureRHI) return;
	// Nothing is drawn: the pass's load action clears to the colour bound in InitRHI, and its
	// store action keeps the result.
	RHICmdList.BeginRenderPass(FRHIRenderPassInfo(RenderTargetTextureRHI, ERenderTargetActions::Clear_Store), TEXT("ClearRT"));
	RHICmdList.EndRenderPass();
	RHICmdList.Transition(FRHITransitionInfo(RenderTargetTextureRHI, ERHIAccess::RTV, ERHIAccess::SRVMask));
}
