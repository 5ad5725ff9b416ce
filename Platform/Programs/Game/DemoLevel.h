// The demo level: a render target "DemoRenderTarget" that the level paints every frame (colour bars that scroll
// and a box that bounces across them) and a tone on the main submix.
#pragma once

#include "CoreMinimal.h"
#include "DemoScene.h"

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
};
