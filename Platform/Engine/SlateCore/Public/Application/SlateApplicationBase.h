// FSlateApplicationBase: the part of the Slate application that widgets and renderers see.
#pragma once

#include "CoreMinimal.h"

class FSlateRenderer;
class SWidget;
class SWindow;

class SLATECORE_API FSlateApplicationBase
{
public:
	virtual ~FSlateApplicationBase() = default;

	// Only while IsInitialized.
	static FSlateApplicationBase& Get() { return *CurrentBaseApplication; }
	static bool IsInitialized() { return CurrentBaseApplication != nullptr; }

	// Game thread: the top-level window that holds the widget; null when it is in none.
	virtual TSharedPtr<SWindow> FindWidgetWindow(TSharedRef<const SWidget> InWidget) const = 0;
	FSlateRenderer* GetRenderer() const { return Renderer.Get(); }

protected:
	static FSlateApplicationBase* CurrentBaseApplication;
	TSharedPtr<FSlateRenderer> Renderer;
};
