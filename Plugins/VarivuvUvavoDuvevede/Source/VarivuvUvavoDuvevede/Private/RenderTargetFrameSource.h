// FRenderTargetFrameSource: records a render target that content draws into by its own means. It renders nothing;
// it hands the render target's texture to the grabber, which scales the whole target to the frame size.
#pragma once

#include "CoreMinimal.h"
#include "RuntimeFrameSource.h"
#include "UObject/WeakObjectPtr.h"

class UTextureRenderTarget2D;

class FRenderTargetFrameSource : public IRuntimeFrameSource
{
public:
	// Game thread. Width and Height of at least 1 fix the frame size; otherwise it is the target's size now.
	FRenderTargetFrameSource(UTextureRenderTarget2D* InRenderTarget, int32 Width, int32 Height);

	// Render thread: null once the target is gone or while its resource is not initialised.
	TRefCountPtr<FRHITexture> GetFrameTexture() override;
	FIntPoint GetFrameSize() const override { return FrameSize; }
	FIntRect GetCaptureRect() const override { return FIntRect(FIntPoint(0, 0), FrameSize); }
	FIntPoint GetTextureSize() const override { return FrameSize; }
	EPixelFormat GetPixelFormat() const override;
	bool IsFinalColor() const override { return false; }
	bool HasCPUFrame() const override { return false; }
	bool ReadCPUFrame(FCapturedFrameDataExt& OutFrame) override { return false; }
	UTextureRenderTarget2D* GetRenderTarget() const override;

private:
	// Held weakly: the content owns the render target.
	TWeakObjectPtr<UTextureRenderTarget2D> RenderTarget;
	FIntPoint FrameSize;
};
