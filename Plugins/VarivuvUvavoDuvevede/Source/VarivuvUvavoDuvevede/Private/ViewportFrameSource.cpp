/*
 * Answers the grabber's texture, size and format queries straight from a scene view extension
 * registered at construction.
 */
#include "ViewportFrameSource.h"
#include "FinalSceneColorViewExtension.h"

// NewExtension returns a never-null shared reference, so the getters below dereference Extension
// unchecked.
FViewportFrameSource::FViewportFrameSource(int32 Width, int32 Height)
	: Extension(FSceneViewExtensions::NewExtension<FFinalSceneColorViewExtension>().ToSharedPtr())
{
}

FViewportFrameSource::~FViewportFrameSource() = default;

TRefCountPtr<FRHITexture> FViewportFrameSource::GetFrameTexture() { return Extension->GetRenderTargetTexture(); }

FIntPoint FViewportFrameSource::GetFrameSize() const { return Extension->GetRenderTargetSize(); }

EPixelFormat FViewportFrameSource::GetPixelFormat() const { return Extension->GetRenderTargetFormat(); }
