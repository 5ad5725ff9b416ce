// FViewportFrameSource: records the game's rendered scene without the user interface. It reads no window: its
// view extension copies the tonemapped scene of every view family that gathers the engine's extensions (the
// game's viewport) into a render target, whose texture it hands to the grabber whole.
#pragma once

#include "CoreMinimal.h"
#include "RuntimeFrameSource.h"

class FFinalSceneColorViewExtension;

class FViewportFrameSource : public IRuntimeFrameSource
{
public:
	// Game thread. The frames always have the copy target's size: Width and Height play no part.
	FViewportFrameSource(int32 Width, int32 Height);
	~FViewportFrameSource() override;

	TRefCountPtr<FRHITexture> GetFrameTexture() override;
	// (0, 0) until the first view family has begun rendering, then the copy target's size for good.
	FIntPoint GetFrameSize() const override;
	FIntRect GetCaptureRect() const override { return FIntRect(FIntPoint(0, 0), GetFrameSize()); }
	FIntPoint GetTextureSize() const override { return GetFrameSize(); }
	// The copy target's texture format (PF_FloatRGBA) once that texture exists; PF_Unknown before.
	EPixelFormat GetPixelFormat() const override;
	bool IsFinalColor() const override { return true; }
	bool HasCPUFrame() const override { return false; }
	bool ReadCPUFrame(FCapturedFrameDataExt& OutFrame) override { return false; }
	UTextureRenderTarget2D* GetRenderTarget() const override { return nullptr; }

private:
	// The only strong reference: the engine's list holds the extension weakly.
	TSharedPtr<FFinalSceneColorViewExtension, ESPMode::ThreadSafe> Extension;
};
