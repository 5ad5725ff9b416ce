// The demo level: a render target "DemoRenderTarget" that the level paints every frame (colour bars that scroll
// and a box that bounces across them), a 3D scene seen by player 0 with a small UI over the viewport, and a tone
// on the main submix.
#pragma once

#include "CoreMinimal.h"
#include "DemoScene.h"
#include "DemoViewport.h"

class UTextureRenderTarget2D;
class UWorld;

class FDemoLevel
{
public:
	// Game thread, after the engine's Init.
	explicit FDemoLevel(UWorld* InWorld);
	~FDemoLevel();
	UE_NONCOPYABLE(FDemoLevel)

private:
	void Paint(float DeltaSeconds);

	UWorld* World = nullptr;
	UTextureRenderTarget2D* RenderTarget = nullptr;
	FDelegateHandle TickHandle;
	int32 ToneId = 0;
	double Time = 0;
	TUniquePtr<FDemoScene> Scene;
	TUniquePtr<FDemoViewport> Viewport;
};
