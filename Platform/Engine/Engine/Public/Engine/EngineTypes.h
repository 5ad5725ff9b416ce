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

// What a scene capture writes into its render target.
enum ESceneCaptureSource : int
{
	SCS_SceneColorHDR,
	SCS_SceneColorHDRNoAlpha,
	SCS_FinalColorLDR,
	SCS_SceneColorSceneDepth,
	SCS_SceneDepth,
	SCS_DeviceDepth,
	SCS_Normal,
	SCS_BaseColor,
	SCS_FinalColorHDR,
	SCS_FinalToneCurveHDR,
	SCS_MAX,
};

enum EAntiAliasingMethod : int
{
	AAM_None,
	AAM_FXAA,
	AAM_TemporalAA,
	AAM_MSAA,
	AAM_TSR,
	AAM_MAX,
};

namespace ECollisionEnabled
{
enum Type
{
	NoCollision,
	QueryOnly,
	PhysicsOnly,
	QueryAndPhysics,
	ProbeOnly,
	QueryAndProbe,
};
}
