// The game viewport client: the engine's link between the game and the window that shows it.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "GameViewportClient.generated.h"

class SWindow;

UCLASS()
class ENGINE_API UGameViewportClient : public UObject
{
	GENERATED_BODY()

public:
	// The window that holds the viewport, while it lives.
	TSharedPtr<SWindow> GetWindow() const { return Window.Pin(); }
	void SetViewportWindow(TSharedPtr<SWindow> InWindow) { Window = InWindow; }

private:
	TWeakPtr<SWindow> Window;
};
