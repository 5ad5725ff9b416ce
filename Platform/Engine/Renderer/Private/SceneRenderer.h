// FSceneRenderer: renders one submitted view family on the render thread, stage by stage (see the stage files:
// visible primitives, base pass, lighting, post-process materials, tone curve, anti-aliasing, output).
#pragma once

#include "CoreMinimal.h"

class FCanvas;
class FSceneViewFamily;

class FSceneRenderer
{
public:
	// Game thread: copies the family, runs the extensions' game-thread hooks and enqueues the render.
	static void BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily);
};
