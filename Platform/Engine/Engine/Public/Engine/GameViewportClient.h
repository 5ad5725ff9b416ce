// The game viewport client: the engine's link between the game and the window that shows it. Each engine
// frame it draws the world, as player 0 sees it, into the game's viewport; widgets that the game adds to the
// viewport are drawn over that picture.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "GameViewportClient.generated.h"

class FViewport;
class SOverlay;
class SWidget;
class SWindow;

UCLASS()
class ENGINE_API UGameViewportClient : public UObject
{
	GENERATED_BODY()

public:
	// The window that holds the viewport, while it lives.
	TSharedPtr<SWindow> GetWindow() const { return Window.Pin(); }
	void SetViewportWindow(TSharedPtr<SWindow> InWindow) { Window = InWindow; }
	// The overlay inside the viewport widget that holds the game's widgets.
	void SetViewportOverlayWidget(TSharedPtr<SWindow> InWindow, TSharedRef<SOverlay> InViewportOverlayWidget);

	// Game thread: widgets over the game's picture, filling the viewport; later ones are drawn on top.
	void AddViewportWidgetContent(TSharedRef<SWidget> ViewportContent);
	void RemoveAllViewportWidgets();

	// Game thread, once per engine frame: renders the world through player 0's view into InViewport.
	virtual void Draw(FViewport* InViewport);

	// The viewport the client draws into; null when the engine shows no game window.
	FViewport* Viewport = nullptr;

private:
	TWeakPtr<SWindow> Window;
	TWeakPtr<SOverlay> ViewportOverlayWidget;
	// The viewport holds a rendered picture (and is cleared once when nobody looks at the world any more).
	bool bViewportHoldsPicture = false;
};
