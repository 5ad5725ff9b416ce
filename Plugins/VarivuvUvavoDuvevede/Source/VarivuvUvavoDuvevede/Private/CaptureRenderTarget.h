// The render targets that the camera sources draw into: transient, half-float RGBA, cleared to transparent black,
// gamma 2.2. The root set keeps each from the collector while its source holds it.
#pragma once

#include "CoreMinimal.h"

class UTextureRenderTarget2D;

// Game thread: a new render target of Width × Height with its resource, in the root set.
UTextureRenderTarget2D* CreateCaptureRenderTarget(int32 Width, int32 Height);
// Game thread: hands the render target back to the collector. Null does nothing.
void ReleaseCaptureRenderTarget(UTextureRenderTarget2D* Target);
