// IRuntimeFrameSource: what every frame source offers the frame grabber. Held through thread-safe shared
// pointers by the recorder, the grabber and the grabber's read-back core.
#pragma once

#include "CoreMinimal.h"
#include "CapturedFrameDataExt.h"
#include "PixelFormat.h"
#include "RHIResources.h"

class UTextureRenderTarget2D;

class IRuntimeFrameSource
{
public:
	virtual ~IRuntimeFrameSource() = default;

	// Render thread, at every end of frame while capturing: the texture holding the current picture, ready to be
	// sampled by a pixel shader (the grabber adds no transition). Null while there is no picture yet.
	virtual TRefCountPtr<FRHITexture> GetFrameTexture() = 0;
	// Game thread: the size of the pictures; the recording's frames get it rounded down to even.
	virtual FIntPoint GetFrameSize() const = 0;
	// Game thread, once per core: the region of the frame texture to capture, in texels of GetTextureSize.
	virtual FIntRect GetCaptureRect() const = 0;
	// Game thread, once per core: the extent the frame texture is expected to have.
	virtual FIntPoint GetTextureSize() const = 0;
	// For information; frames are always read back as PF_B8G8R8A8.
	virtual EPixelFormat GetPixelFormat() const = 0;
	// Render thread: true when the texture already holds display colour (resampled as is), false for linear
	// colour (resampled through the sRGB curve).
	virtual bool IsFinalColor() const = 0;
	// Render thread: true when the current picture may already be in CPU memory.
	virtual bool HasCPUFrame() const = 0;
	// Render thread, after a true HasCPUFrame: fills OutFrame and returns true, or returns false untouched.
	virtual bool ReadCPUFrame(FCapturedFrameDataExt& OutFrame) { return false; }
	// Game thread: the render target the source draws into, for previews; null when it has none.
	virtual UTextureRenderTarget2D* GetRenderTarget() const { return nullptr; }
};
