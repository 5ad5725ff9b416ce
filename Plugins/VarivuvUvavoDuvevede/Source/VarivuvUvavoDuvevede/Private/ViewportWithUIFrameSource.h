// FViewportWithUIFrameSource: records the game's viewport with everything Slate draws over it. It keeps the
// game window's back buffer as Slate hands it over just before presenting, and tells the grabber where in that
// back buffer the viewport lies. It does no GPU work of its own.
#pragma once

#include "CoreMinimal.h"
#include "RuntimeFrameSource.h"

#include <atomic>

class FSceneViewport;
class SWindow;

class FViewportWithUIFrameSource : public IRuntimeFrameSource
{
public:
	// Game thread. Width and Height of at least 1 set the frame size until the viewport is resized; otherwise
	// it is the viewport's size. Without a game engine or its scene viewport the source stays empty.
	FViewportWithUIFrameSource(int32 Width, int32 Height);
	// Game thread: waits until Slate's back-buffer event can no longer call into this source.
	~FViewportWithUIFrameSource() override;
	UE_NONCOPYABLE(FViewportWithUIFrameSource)

	// Render thread: the last back buffer presented for the captured window; null before the first present.
	TRefCountPtr<FRHITexture> GetFrameTexture() override { return BackBuffer; }
	FIntPoint GetFrameSize() const override { return FrameSize; }
	// The viewport's rectangle in the back buffer, in physical pixels.
	FIntRect GetCaptureRect() const override { return CaptureRect; }
	// The window's client size in physical pixels (the back buffer's extent).
	FIntPoint GetTextureSize() const override { return WindowSize; }
	EPixelFormat GetPixelFormat() const override;
	bool IsFinalColor() const override { return true; }
	bool HasCPUFrame() const override { return false; }
	bool ReadCPUFrame(FCapturedFrameDataExt& OutFrame) override { return false; }
	UTextureRenderTarget2D* GetRenderTarget() const override { return nullptr; }

private:
	// Game thread: CaptureRect and WindowSize from where the viewport widget sits in its window now.
	void UpdateCaptureGeometry();
	// Game thread: the scene viewport's new size, in physical pixels.
	void OnViewportResized(FVector2D NewSize);
	// Render thread, for every window Slate presents.
	void OnBackBufferReady(SWindow& SlateWindow, const FTextureRHIRef& BackBufferTexture);

	TWeakPtr<FSceneViewport> SceneViewport;
	// Render thread only.
	TRefCountPtr<FRHITexture> BackBuffer;
	FIntPoint FrameSize = FIntPoint(0, 0);
	FIntRect CaptureRect;
	FIntPoint WindowSize = FIntPoint(0, 0);
	FDelegateHandle BackBufferReadyHandle;
	// Identifies the window that holds the viewport; never dereferenced. Written on the game thread, compared
	// on the render thread.
	std::atomic<const SWindow*> CaptureWindow{nullptr};
};
