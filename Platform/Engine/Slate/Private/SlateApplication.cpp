/*
 * Keeps the single application and its list of top-level windows, and turns each tick into one
 * element list per window that isn't minimised. AddWindow lists a window, Tick paints in list
 * order and passes all the lists to the renderer in one call, and RequestDestroyWindow unlists a
 * window and tells the renderer. Shutdown unlists every window, then waits for the render thread
 * before the application goes.
 */
#include "Framework/Application/SlateApplication.h"
#include "RenderingThread.h"
#include "SlateRHIRenderer.h"
#include "Widgets/SWindow.h"

TSharedPtr<FSlateApplication> FSlateApplication::CurrentApplication;

FSlateApplication::FSlateApplication() { Renderer = MakeShared<FSlateRHIRenderer>().ToSharedPtr(); }

FSlateApplication::~FSlateApplication() = default;

void FSlateApplication::Create()
{
	if (CurrentApplication) return;
	// The constructor is private, so the object is made with new here rather than through
	// MakeShared.
	CurrentApplication = TSharedPtr<FSlateApplication>(std::shared_ptr<FSlateApplication>(new FSlateApplication()));
	CurrentBaseApplication = CurrentApplication.Get();
}

void FSlateApplication::Shutdown()
{
	if (!CurrentApplication) return;
	// A copy, because RequestDestroyWindow removes from the member array, which would upset a loop
	// over it.
	const TArray<TSharedRef<SWindow>> Windows = CurrentApplication->Windows;
	for (const TSharedRef<SWindow>& Window : Windows) CurrentApplication->RequestDestroyWindow(Window);
	// The renderer's commands refer to it; they run before it goes.
	FlushRenderingCommands();
	CurrentBaseApplication = nullptr;
	CurrentApplication.Reset();
}

TSharedRef<SWindow> FSlateApplication::AddWindow(TSharedRef<SWindow> InWindow)
{
	if (!Windows.Contains(InWindow)) Windows.Add(InWindow);
	return InWindow;
}

void FSlateApplication::RequestDestroyWindow(TSharedRef<SWindow> InWindow)
{
	// A repeated request removes 0 entries, so the renderer isn't told again.
	if (Windows.Remove(InWindow) > 0 && Renderer) Renderer->OnWindowDestroyed(InWindow);
}

void FSlateApplication::Tick(float DeltaTime)
{
	CurrentTime += DeltaTime;
	TArray<FSlateWindowElementList> Lists;
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		if (Window->IsWindowMinimized()) continue;
		FSlateWindowElementList List(Window);
		Window->Paint(List, Window->GetWindowGeometryInWindow(), CurrentTime, DeltaTime);
		Lists.Add(MoveTemp(List));
	}
	if (Renderer) Renderer->DrawWindows(Lists);
}

namespace
{
bool Holds(const SWidget& Parent, const SWidget* Wanted)
{
	for (const TSharedRef<SWidget>& Child : Parent.GetChildWidgets())
	{
		// Depth-first by address: only the very same widget object matches.
		if (&Child.Get() == Wanted || Holds(Child.Get(), Wanted)) return true;
	}
	return false;
}
} // namespace

TSharedPtr<SWindow> FSlateApplication::FindWidgetWindow(TSharedRef<const SWidget> InWidget) const
{
	const SWidget* Wanted = &InWidget.Get();
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		if (static_cast<const SWidget*>(&Window.Get()) == Wanted || Holds(Window.Get(), Wanted)) return Window.ToSharedPtr();
	}
	return nullptr;
}
