// The game's window, its viewport and screenshots of what it presents.
#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/CommandLine.h"
#include "PngWriter.h"
#include "Rendering/SlateRenderer.h"
#include "RenderingThread.h"
#include "Slate/SceneViewport.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SViewport.h"
#include "Widgets/SWindow.h"

// Takes requested screenshots when the game's window is presented: the viewport's area of the back buffer
// (with the widgets), or the scene viewport's picture alone.
struct FGameScreenshotCapture
{
	// One requested shot. It is filled on the game thread and copied into a render command, so it
	// holds values rather than pointers into the viewport.
	struct FPending
	{
		FString Filename;
		bool bShowUI = false;
		// Where the viewport lies inside the window. Used for shots with the widgets; a scene-only
		// shot replaces it with the full size of the scene texture.
		FIntRect ViewportRect;
	};

	// Compared by address and not dereferenced here, to tell this window's presents from those of
	// other windows.
	const SWindow* Window = nullptr;
	// Weak, so that a waiting capture does not keep the viewport alive.
	TWeakPtr<FSceneViewport> SceneViewport;
	// Set if a renderer exists when the window is created; DestroyGameWindow needs it to take the
	// binding off again.
	FDelegateHandle Handle;
	// Render thread only.
	TArray<FPending> Pending;

	// Render thread.
	void OnBackBufferReady(SWindow& PresentedWindow, const FTextureRHIRef& BackBuffer)
	{
		// Shots stay queued while other windows are presented, until this window's own turn comes.
		if (&PresentedWindow != Window || Pending.Num() == 0) return;
		for (const FPending& Shot : Pending)
		{
			FTextureRHIRef Source = BackBuffer;
			FIntRect Rect = Shot.ViewportRect;
			if (!Shot.bShowUI)
			{
				// If the viewport is already gone, Source becomes null and the shot is dropped
				// without a file.
				TSharedPtr<FSceneViewport> Viewport = SceneViewport.Pin();
				Source = Viewport ? Viewport->GetViewportRenderTargetTexture() : FTextureRHIRef();
				// The scene texture starts at its own origin, so the rectangle in window
				// coordinates would cut out the wrong area.
				if (Source) Rect = FIntRect(FIntPoint(0, 0), Source->GetSizeXY());
			}
			if (Source) Write(*Source, Rect, Shot.Filename);
		}
		// Shots that found no source are dropped as well; they are not tried again at the next
		// present.
		Pending.Empty();
	}

	// Cuts Rect out of the texture, turns each texel into an opaque FColor and writes the result
	// as a PNG. It reads the texture's memory directly, without a copy in between.
	static void Write(const FRHITexture& Source, FIntRect Rect, const FString& Filename)
	{
		const FIntPoint Extent = Source.GetSizeXY();
		Rect.Min = FIntPoint(FMath::Clamp(Rect.Min.X, 0, Extent.X), FMath::Clamp(Rect.Min.Y, 0, Extent.Y));
		// Max is clamped against the Min just corrected, so width and height cannot become
		// negative. With a 1280x720 texture, (1200,-10)-(1400,700) becomes (1200,0)-(1280,700),
		// which is 80x700 pixels.
		Rect.Max = FIntPoint(FMath::Clamp(Rect.Max.X, Rect.Min.X, Extent.X), FMath::Clamp(Rect.Max.Y, Rect.Min.Y, Extent.Y));
		const bool bRGBA = Source.GetFormat() == PF_R8G8B8A8;
		const int32 TexelBytes = GetPixelFormatBytes(Source.GetFormat());
		TArray<FColor> Pixels;
		Pixels.SetNumUninitialized(Rect.Area());
		int32 At = 0;
		for (int32 Y = Rect.Min.Y; Y < Rect.Max.Y; ++Y)
		{
			for (int32 X = Rect.Min.X; X < Rect.Max.X; ++X)
			{
				// Rows are read as tightly packed, Extent.X texels each. At X=3, Y=2 in a 1280
				// wide texture with 4 byte texels the offset is (2*1280+3)*4 = 10252.
				const uint8* T = Source.GetData() + (int64(Y) * Extent.X + X) * TexelBytes;
				FColor C;
				// The two common 8 bit layouts are copied by channel order; other formats go
				// through a linear colour, converted without the sRGB curve.
				if (Source.GetFormat() == PF_B8G8R8A8 || bRGBA) C = bRGBA ? FColor(T[0], T[1], T[2], 255) : FColor(T[2], T[1], T[0], 255);
				else C = ReadTexel(Source.GetFormat(), T).ToFColor(false);
				// Keeps the alpha of a converted texel from making the picture transparent.
				C.A = 255;
				Pixels[At++] = C;
			}
		}
		WritePngFile(Filename, Rect.Width(), Rect.Height(), Pixels);
	}
};

void UGameEngine::CreateGameWindow()
{
	// A second call while the window exists changes nothing.
	if (!FSlateApplication::IsInitialized() || GameViewportWindow) return;
	int32 ResX = 1280, ResY = 720;
	FParse::Value(FCommandLine::Get(), TEXT("-ResX="), ResX);
	FParse::Value(FCommandLine::Get(), TEXT("-ResY="), ResY);
	// A zero or negative size from the command line becomes 1, so the viewport has at least one
	// pixel.
	const FIntPoint Size(FMath::Max(ResX, 1), FMath::Max(ResY, 1));

	TSharedRef<SWindow> Window = MakeShared<SWindow>(FVector2D(Size.X, Size.Y), 1.f, FString(TEXT("Zorvacast")));
	TSharedRef<SViewport> ViewportWidget = MakeShared<SViewport>();
	TSharedRef<SOverlay> Overlay = MakeShared<SOverlay>();
	ViewportWidget->SetContent(Overlay);
	Window->SetContent(ViewportWidget);
	FSlateApplication::Get().AddWindow(Window);

	SceneViewport = MakeShared<FSceneViewport>(ViewportWidget.ToSharedPtr(), Size).ToSharedPtr();
	ViewportWidget->SetViewportInterface(SceneViewport.ToSharedRef());
	GameViewportWindow = Window.ToSharedPtr();
	GameViewportWidget = ViewportWidget.ToSharedPtr();

	UGameViewportClient* Client = NewObject<UGameViewportClient>(this, UGameViewportClient::StaticClass(), FName(TEXT("GameViewportClient")));
	Client->SetViewportWindow(GameViewportWindow);
	Client->SetViewportOverlayWidget(GameViewportWindow, Overlay);
	// A plain pointer, kept valid by the engine's SceneViewport. DestroyGameWindow clears it
	// before that reference is released.
	Client->Viewport = SceneViewport.Get();
	GameViewport = Client;

	ScreenshotCapture = MakeShared<FGameScreenshotCapture>().ToSharedPtr();
	ScreenshotCapture->Window = GameViewportWindow.Get();
	ScreenshotCapture->SceneViewport = SceneViewport;
	if (FSlateRenderer* Renderer = FSlateApplication::Get().GetRenderer())
	{
		// A raw binding does not own its target, so the capture has to outlive it.
		// DestroyGameWindow therefore removes the binding before it lets the capture go.
		ScreenshotCapture->Handle = Renderer->OnBackBufferReadyToPresent().AddRaw(ScreenshotCapture.Get(), &FGameScreenshotCapture::OnBackBufferReady);
	}
}

// Takes down what CreateGameWindow built: first the present callback, then the window, then the
// client's plain pointer, and the scene viewport that it pointed to last.
void UGameEngine::DestroyGameWindow()
{
	if (ScreenshotCapture && FSlateApplication::IsInitialized())
	{
		// Removed where the event is broadcast, so that no call is still running once the capture goes.
		FSlateRenderer* Renderer = FSlateApplication::Get().GetRenderer();
		const FDelegateHandle Handle = ScreenshotCapture->Handle;
		// The command holds its own reference, so the capture still exists when the render thread
		// gets to it.
		TSharedPtr<FGameScreenshotCapture> Capture = ScreenshotCapture;
		ENQUEUE_RENDER_COMMAND(RemoveScreenshotCapture)([Renderer, Handle, Capture](FRHICommandListImmediate&) {
			if (Renderer) Renderer->OnBackBufferReadyToPresent().Remove(Handle);
		});
		// Waits until the removal has run; after this line no present can reach the capture.
		FlushRenderingCommands();
	}
	ScreenshotCapture.Reset();
	if (GameViewportWindow && FSlateApplication::IsInitialized()) FSlateApplication::Get().RequestDestroyWindow(GameViewportWindow.ToSharedRef());
	if (GameViewport) GameViewport->Viewport = nullptr;
	GameViewport = nullptr;
	GameViewportWidget.Reset();
	GameViewportWindow.Reset();
	SceneViewport.Reset();
}

// Draws the world into the viewport, then passes a waiting screenshot request on to the render
// thread, where OnBackBufferReady serves it at a present of the window.
void UGameEngine::RedrawViewports()
{
	if (!GameViewport || !SceneViewport) return;
	GameViewport->Draw(SceneViewport.Get());
	if (FScreenshotRequest::IsScreenshotRequested() && ScreenshotCapture)
	{
		// The rectangle is read here on the game thread, so the render thread need not ask the
		// widget side for it.
		FGameScreenshotCapture::FPending Shot{FScreenshotRequest::GetFilename(), FScreenshotRequest::ShouldShowUI(), SceneViewport->GetRectInWindow()};
		// Cleared at once, so that one request gives one shot and is not queued again next frame.
		FScreenshotRequest::Reset();
		TSharedPtr<FGameScreenshotCapture> Capture = ScreenshotCapture;
		// Pending belongs to the render thread, hence a command instead of adding to it from here.
		ENQUEUE_RENDER_COMMAND(QueueScreenshot)([Capture, Shot](FRHICommandListImmediate&) { Capture->Pending.Add(Shot); });
	}
}

// ---- the viewport client ------------------------------------------------------------------------------------

void UGameViewportClient::SetViewportOverlayWidget(TSharedPtr<SWindow> InWindow, TSharedRef<SOverlay> InViewportOverlayWidget)
{
	Window = InWindow;
	ViewportOverlayWidget = InViewportOverlayWidget;
}

void UGameViewportClient::AddViewportWidgetContent(TSharedRef<SWidget> ViewportContent)
{
	// The overlay is held weakly, so adding content after the window has gone does nothing.
	if (TSharedPtr<SOverlay> Overlay = ViewportOverlayWidget.Pin()) Overlay->AddSlot(ViewportContent);
}

void UGameViewportClient::RemoveAllViewportWidgets()
{
	if (TSharedPtr<SOverlay> Overlay = ViewportOverlayWidget.Pin()) Overlay->ClearChildren();
}
