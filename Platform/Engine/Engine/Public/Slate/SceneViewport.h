// FSceneViewport: the game's viewport in its window. It renders at the physical size of its viewport widget
// (followed once per Slate frame), into a display-colour (BGRA) render target that the widget draws.
#pragma once

#include "CoreMinimal.h"
#include "Rendering/RenderingCommon.h"
#include "UnrealClient.h"

class SViewport;

// The viewport's new size, in physical pixels.
DECLARE_DELEGATE_OneParam(FOnSceneViewportResize, FVector2D);

class ENGINE_API FSceneViewport : public FViewport, public ISlateViewport
{
public:
	FSceneViewport(TSharedPtr<SViewport> InViewportWidget, FIntPoint InitialSize);
	~FSceneViewport() override;
	UE_NONCOPYABLE(FSceneViewport)

	FIntPoint GetSize() const override { return GetSizeXY(); }
	TWeakPtr<SViewport> GetViewportWidget() const { return ViewportWidget; }
	void SetViewportWidget(const TSharedPtr<SViewport>& InViewportWidget) { ViewportWidget = InViewportWidget; }
	// Game thread. Single-cast: replaces what was bound before.
	void SetOnSceneViewportResizeDel(FOnSceneViewportResize InOnSceneViewportResize) { OnSceneViewportResizeDel = MoveTemp(InOnSceneViewportResize); }

	// Game thread: renders at the new size from now on (a new render target) and tells the resize delegate.
	void ResizeViewport(uint32 NewSizeX, uint32 NewSizeY);
	// Game thread: where the viewport widget was last arranged in its window, in physical pixels.
	FIntRect GetRectInWindow() const { return RectInWindow; }

	// Render thread.
	const FTextureRHIRef& GetRenderTargetTexture() const override { return *RenderThreadTexture; }
	FTextureRHIRef GetViewportRenderTargetTexture() const override { return *RenderThreadTexture; }

	void Tick(const FGeometry& AllottedGeometry, double InCurrentTime, float DeltaTime) override;

private:
	void InitRenderTarget();

	TWeakPtr<SViewport> ViewportWidget;
	FOnSceneViewportResize OnSceneViewportResizeDel;
	FIntRect RectInWindow;
	// The render target, as the render thread knows it; shared with the render commands that replace it.
	TSharedPtr<FTextureRHIRef> RenderThreadTexture;
};
