#include "SceneRenderer.h"
#include "CanvasTypes.h"
#include "RenderResource.h"
#include "RenderingThread.h"
#include "SceneView.h"
#include "SceneViewExtension.h"

void FSceneRenderer::BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily)
{
	if (!ViewFamily || !ViewFamily->RenderTarget) return;
	for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily->ViewExtensions) Extension->BeginRenderViewFamily(*ViewFamily);
	const FRenderTarget* Target = ViewFamily->RenderTarget;
	ENQUEUE_RENDER_COMMAND(RenderViewFamily)([Target](FRHICommandListImmediate& RHICmdList) {
		if (FRHITexture* Texture = Target->GetRenderTargetTexture().GetReference()) RHICmdList.ClearRenderTarget(Texture, FLinearColor::Black());
	});
}
