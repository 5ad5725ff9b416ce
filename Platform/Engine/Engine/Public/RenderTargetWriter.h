// Draws known pictures into render targets from the game thread, the way content's own drawing would: a render
// pass on the target's current texture on the render thread, leaving it ready to be sampled.
#pragma once

#include "CoreMinimal.h"

class UTextureRenderTarget2D;

struct ENGINE_API FRenderTargetWriter
{
	// Game thread: enqueues a write of every texel (X right, Y down) of the target's current resource. A target
	// without a resource is left alone. bLeaveSamplable false skips the closing transition, as faulty content would.
	static void EnqueueWrite(UTextureRenderTarget2D* RenderTarget, TFunction<FLinearColor(int32 X, int32 Y)> Pixel, bool bLeaveSamplable = true);
	// The same a row at a time: Row fills Width linear colours of row Y (top first), which are converted to the
	// texture's format together.
	static void EnqueueWriteRows(UTextureRenderTarget2D* RenderTarget, TFunction<void(int32 Y, FLinearColor* Row, int32 Width)> Row,
		bool bLeaveSamplable = true);
};
