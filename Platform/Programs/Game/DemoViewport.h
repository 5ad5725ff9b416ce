// The demo level's player and the small UI over its viewport: player 0 stands where "PlayerCamera" stands and
// sees the scene through its pawn's camera; a title bar across the top, a recording lamp in its corner and a
// badge in the bottom-left corner are drawn over the picture.
#pragma once

#include "CoreMinimal.h"

class UWorld;

class FDemoViewport
{
public:
	// Game thread, once the level's scene stands.
	explicit FDemoViewport(UWorld* InWorld);
	~FDemoViewport();
	UE_NONCOPYABLE(FDemoViewport)
};
