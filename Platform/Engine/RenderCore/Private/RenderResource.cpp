/*
 * Guards each resource's RHI setup and teardown with an atomic flag, so a repeated call does
 * nothing, and queues both steps as render commands.
 */
#include "RenderResource.h"

#include "RenderingThread.h"

FRenderResource::~FRenderResource() = default;

void FRenderResource::InitResource(FRHICommandListBase& RHICmdList)
{
	if (bInitialized.load()) return;
	InitRHI(RHICmdList);
	bInitialized.store(true);
}

void FRenderResource::ReleaseResource()
{
	if (!bInitialized.load()) return;
	bInitialized.store(false);
	ReleaseRHI();
}

void BeginInitResource(FRenderResource* Resource)
{
	// Only the raw pointer is captured, so the resource must outlive the queued command.
	ENQUEUE_RENDER_COMMAND(InitCommand)([Resource](FRHICommandListImmediate& RHICmdList) { Resource->InitResource(RHICmdList); });
}

void BeginReleaseResource(FRenderResource* Resource)
{
	ENQUEUE_RENDER_COMMAND(ReleaseCommand)([Resource](FRHICommandListImmediate&) { Resource->ReleaseResource(); });
}

void FTexture::ReleaseRHI()
{
	TextureRHI.SafeRelease();
	SamplerStateRHI.SafeRelease();
}
