/*
 * Ties a recording to the game window through two callbacks. A viewport resize recomputes, on the
 * game thread, where the viewport lies in its window; Slate's event before each present delivers
 * the back buffer on the render thread. CaptureWindow joins the two: the geometry update stores
 * the window, and the back-buffer handler ignores buffers of other windows. Both callbacks hold a
 * raw pointer to this object, so the destructor has to detach them.
 */
#include "ViewportWithUIFrameSource.h"
#include "DynamicRHI.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Framework/Application/SlateApplication.h"
#include "Layout/WidgetPath.h"
#include "Rendering/SlateRenderer.h"
#include "RenderingThread.h"
#include "Slate/SceneViewport.h"
#include "Widgets/SViewport.h"
#include "Widgets/SWindow.h"

FViewportWithUIFrameSource::FViewportWithUIFrameSource(int32 Width, int32 Height)
{
	// The editor's engine is not a UGameEngine, so a session played inside the editor gets an
	// empty source.
	UGameEngine* GameEngine = Cast<UGameEngine>(GEngine);
	if (!GameEngine) return;
	SceneViewport = GameEngine->SceneViewport;
	TSharedPtr<FSceneViewport> Viewport = SceneViewport.Pin();
	if (!Viewport) return;

	Viewport->SetOnSceneViewportResizeDel(FOnSceneViewportResize::CreateRaw(this, &FViewportWithUIFrameSource::OnViewportResized));
	// Both values must be at least 1 to count: 1280 by 720 is taken as given, while -1 by 720
	// falls back to the viewport's size.
	FrameSize = Width >= 1 && Height >= 1 ? FIntPoint(Width, Height) : Viewport->GetSize();
	// Runs before the back-buffer handler is added, so that its first call already has a window to
	// compare with.
	UpdateCaptureGeometry();
	if (FSlateApplication::IsInitialized())
	{
		if (FSlateRenderer* Renderer = FSlateApplication::Get().GetRenderer())
		{
			BackBufferReadyHandle = Renderer->OnBackBufferReadyToPresent().AddRaw(this, &FViewportWithUIFrameSource::OnBackBufferReady);
		}
	}
}

FViewportWithUIFrameSource::~FViewportWithUIFrameSource()
{
	if (BackBufferReadyHandle.IsValid() && FSlateApplication::IsInitialized())
	{
		// Slate calls the handler on the render thread: removing it there, and waiting for that, means that no
		// call is still running (or yet to come) once this object goes.
		FSlateRenderer* Renderer = FSlateApplication::Get().GetRenderer();
		const FDelegateHandle Handle = BackBufferReadyHandle;
		ENQUEUE_RENDER_COMMAND(RemoveBackBufferReadyHandler)([Renderer, Handle](FRHICommandListImmediate&) {
			if (Renderer) Renderer->OnBackBufferReadyToPresent().Remove(Handle);
		});
		FRenderCommandFence Fence;
		Fence.BeginFence();
		Fence.Wait();
	}
	// An empty delegate takes the place of the one bound to this object, so later resizes do not
	// reach it.
	if (TSharedPtr<FSceneViewport> Viewport = SceneViewport.Pin()) Viewport->SetOnSceneViewportResizeDel(FOnSceneViewportResize());
	BackBuffer.SafeRelease();
	SceneViewport.Reset();
}

EPixelFormat FViewportWithUIFrameSource::GetPixelFormat() const
{
	return GDynamicRHI->GetInterfaceType() == ERHIInterfaceType::OpenGL ? PF_R8G8B8A8 : PF_B8G8R8A8;
}

void FViewportWithUIFrameSource::UpdateCaptureGeometry()
{
	TSharedPtr<FSceneViewport> Viewport = SceneViewport.Pin();
	if (!Viewport) return;
	// The fallback if a step below fails: the whole viewport at the origin and no window size. The
	// surface reader treats a zero texture size as the source texture's own extent.
	CaptureRect = FIntRect(FIntPoint(0, 0), Viewport->GetSize());
	WindowSize = FIntPoint(0, 0);

	TSharedPtr<SViewport> ViewportWidget = Viewport->GetViewportWidget().Pin();
	if (!ViewportWidget || !FSlateApplication::IsInitialized()) return;
	TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(ViewportWidget.ToSharedRef());
	if (!Window) return;
	CaptureWindow.store(Window.Get());

	const FGeometry WindowGeometry = Window->GetWindowGeometryInWindow();
	// The widget path starts from the window's geometry in its own space, so the viewport's
	// position comes out relative to the window's corner, not the desktop's.
	FArrangedChildren JustWindow(EVisibility::Visible);
	JustWindow.AddWidget(FArrangedWidget(Window.ToSharedRef(), WindowGeometry));
	FWidgetPath WidgetPath(Window.ToSharedRef(), JustWindow);
	if (!WidgetPath.ExtendPathTo(FWidgetMatcher(ViewportWidget.ToSharedRef()), EVisibility::Visible)) return;
	const TOptional<FArrangedWidget> Arranged = WidgetPath.FindArrangedWidget(ViewportWidget.ToSharedRef());
	if (!Arranged) return;

	const FSlateRenderTransform& Transform = Arranged->Geometry.GetAccumulatedRenderTransform();
	const FVector2D Position = Transform.TransformPoint(FVector2f(0, 0));
	const FVector2D Size = Transform.TransformVector(Arranged->Geometry.GetLocalSize());
	// A viewport at (8, 31) with a size of 1280x720 gives a rectangle from (8, 31) to (1288, 751).
	// Fractions are cut off, not rounded.
	CaptureRect.Min = FIntPoint(int32(Position.X), int32(Position.Y));
	CaptureRect.Max = FIntPoint(int32(Position.X + Size.X), int32(Position.Y + Size.Y));
	const FVector2D WindowExtent = WindowGeometry.GetAccumulatedRenderTransform().TransformVector(WindowGeometry.GetLocalSize());
	WindowSize = FIntPoint(int32(WindowExtent.X), int32(WindowExtent.Y));
}

void FViewportWithUIFrameSource::OnViewportResized(FVector2D NewSize)
{
	FrameSize = FIntPoint(int32(NewSize.X), int32(NewSize.Y));
	if (SceneViewport.Pin()) UpdateCaptureGeometry();
}

void FViewportWithUIFrameSource::OnBackBufferReady(SWindow& SlateWindow, const FTextureRHIRef& BackBufferTexture)
{
	// Menus and tooltips can have windows of their own, whose buffers must not replace the game's.
	// While no window has been stored the comparison fails for each one.
	if (&SlateWindow != CaptureWindow.load()) return;
	if (BackBuffer.GetReference() != BackBufferTexture.GetReference()) BackBuffer = BackBufferTexture;
}
