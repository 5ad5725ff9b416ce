// The Slate renderer of the CPU RHI: each window has a back buffer of its client area's size, in the running
// RHI's back-buffer format (BGRA, RGBA on OpenGL), made again when the size or format changes. Drawing a
// window clears its back buffer to black and draws its elements in order; then the back buffer is handed to
// OnBackBufferReadyToPresent and "presented" (the windows are off screen, so presenting shows nothing).
#pragma once

#include "CoreMinimal.h"
#include "Rendering/DrawElements.h"
#include "Rendering/SlateRenderer.h"

class FSlateRHIRenderer : public FSlateRenderer
{
public:
	void DrawWindows(TArray<FSlateWindowElementList>& WindowElementLists) override;
	void OnWindowDestroyed(const TSharedRef<SWindow>& InWindow) override;

private:
	struct FWindowFrame
	{
		TSharedPtr<SWindow> Window;
		FIntPoint Size;
		TArray<FSlateDrawElement> Elements;
	};
	// Render thread.
	void DrawWindow_RenderThread(FWindowFrame& Frame);

	// Render thread only.
	TMap<const SWindow*, FTextureRHIRef> BackBuffers;
};
