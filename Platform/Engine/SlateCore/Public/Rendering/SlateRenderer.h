// FSlateRenderer: draws the windows' element lists into their back buffers and presents them.
#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

class SWindow;
class FSlateWindowElementList;

class SLATECORE_API FSlateRenderer
{
public:
	// Render thread: a window's back buffer, fully drawn, just before it is presented.
	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnBackBufferReadyToPresent, SWindow&, const FTextureRHIRef&);

	virtual ~FSlateRenderer() = default;

	// Broadcast on the render thread for every window presented, with that window and its back buffer.
	// Handlers are added on any thread; a handler must stop being called before its object goes, so remove it
	// on the render thread (a render command) and wait for that command.
	FOnBackBufferReadyToPresent& OnBackBufferReadyToPresent() { return OnBackBufferReadyToPresentDelegate; }

	// Game thread: enqueues the drawing and presenting of these windows (one list per window).
	virtual void DrawWindows(TArray<FSlateWindowElementList>& WindowElementLists) = 0;
	// Game thread: the window is gone; its back buffer is freed on the render thread.
	virtual void OnWindowDestroyed(const TSharedRef<SWindow>& InWindow) = 0;

private:
	FOnBackBufferReadyToPresent OnBackBufferReadyToPresentDelegate;
};
