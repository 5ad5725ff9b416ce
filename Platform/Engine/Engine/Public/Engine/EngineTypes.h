// Small engine types shared by actors and components.
#pragma once

#include "CoreMinimal.h"

// How a move treats physics state; the stand-in simulates no physics, so every kind moves the same way.
enum class ETeleportType : uint8
{
	None,
	TeleportPhysics,
	ResetPhysics,
};

namespace EEndPlayReason
{
enum Type
{
	Destroyed,
	LevelTransition,
	EndPlayInEditor,
	RemovedFromWorld,
	Quit,
};
}

// The result of a sweep. The stand-in has no collision, so moves never hit anything and the result, when
// asked for, reports no blocking hit.
struct FHitResult
{
	bool bBlockingHit = false;
	float Time = 1.0f;
	FVector Location;
	FVector ImpactPoint;
	void Reset() { *this = FHitResult(); }
};
