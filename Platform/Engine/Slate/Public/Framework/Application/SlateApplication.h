// FSlateApplication: the user interface's application. It owns the top-level windows and, once per engine
// frame (Tick), lays out, ticks and paints each window that is not minimised and has its renderer draw and
// present it. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Application/SlateApplicationBase.h"

class SWindow;

class SLATE_API FSlateApplication : public FSlateApplicationBase
{
public:
	// Makes the application with its renderer (once; later calls keep it).
	static void Create();
	// Destroys the windows and the application; their back buffers go on the render thread.
	static void Shutdown();
	static bool IsInitialized() { return CurrentApplication.IsValid(); }
	static FSlateApplication& Get() { return *CurrentApplication; }

	~FSlateApplication() override;

	// Shows the window: it is drawn from the next Tick on.
	TSharedRef<SWindow> AddWindow(TSharedRef<SWindow> InWindow);
	void RequestDestroyWindow(TSharedRef<SWindow> InWindow);
	const TArray<TSharedRef<SWindow>>& GetTopLevelWindows() const { return Windows; }

	// One Slate frame: every shown window that is not minimised is ticked, painted and handed to the renderer.
	void Tick(float DeltaTime);

	TSharedPtr<SWindow> FindWidgetWindow(TSharedRef<const SWidget> InWidget) const override;

private:
	FSlateApplication();

	static TSharedPtr<FSlateApplication> CurrentApplication;
	TArray<TSharedRef<SWindow>> Windows;
	double CurrentTime = 0;
};
