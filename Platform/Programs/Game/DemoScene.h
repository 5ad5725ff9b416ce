// The demo level's 3D scene: a floor, moving objects of different materials (two render custom depth with
// stencil values), a sun, a point light and a sky light, and cameras named so content can pass them:
// "PlayerCamera" (where the player stands), "CineCamera" and "Camera_Left", "Camera_Right", "Camera_Top".
#pragma once

#include "CoreMinimal.h"

class AActor;
class UWorld;

class FDemoScene
{
public:
	// Game thread.
	explicit FDemoScene(UWorld* InWorld);
	void Tick(double Time);

private:
	UWorld* World = nullptr;
	TArray<AActor*> Movers;
};
