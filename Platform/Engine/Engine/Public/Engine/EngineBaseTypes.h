// Tick functions: whether an actor or component may tick, whether it does, and how the world ticks it.
#pragma once

#include "CoreMinimal.h"

// What the world does in one tick; only LEVELTICK_All runs actor and component ticks here.
enum ELevelTick
{
	LEVELTICK_TimeOnly = 0,
	LEVELTICK_ViewportsOnly = 1,
	LEVELTICK_All = 2,
	LEVELTICK_PauseTick = 3,
};

// The stages of the world's frame. The stand-in runs every enabled tick function in one stage, actors before
// their components, in spawn order; the group is kept for code that sets it.
enum ETickingGroup
{
	TG_PrePhysics,
	TG_StartPhysics,
	TG_DuringPhysics,
	TG_EndPhysics,
	TG_PostPhysics,
	TG_PostUpdateWork,
	TG_LastDemotable,
	TG_NewlySpawned,
};

// Game thread only.
struct ENGINE_API FTickFunction
{
	// Set in constructors: false means the function is never registered, whatever else is asked later.
	bool bCanEverTick = false;
	// Whether the function starts enabled when its owner begins play.
	bool bStartWithTickEnabled = true;
	// Ticks also while the world is paused.
	bool bTickEvenWhenPaused = false;
	ETickingGroup TickGroup = TG_PrePhysics;
	// Seconds between ticks; 0 or less ticks every frame.
	float TickInterval = 0.0f;

	virtual ~FTickFunction() = default;

	void SetTickFunctionEnable(bool bInEnabled) { bTickEnabled = bInEnabled; }
	bool IsTickFunctionEnabled() const { return bTickEnabled; }
	// Registered while the owner plays in a world and can ever tick.
	bool IsTickFunctionRegistered() const { return bRegistered; }
	void RegisterTickFunction() { bRegistered = bCanEverTick; }
	void UnRegisterTickFunction() { bRegistered = false; }

	// Whether the function runs in a world frame of DeltaSeconds; accumulates time for an interval.
	bool ShouldRunThisFrame(float DeltaSeconds, bool bWorldPaused);

private:
	bool bTickEnabled = true;
	bool bRegistered = false;
	float TimeSinceLastTick = 0.0f;
};

struct ENGINE_API FActorTickFunction : public FTickFunction
{
	class AActor* Target = nullptr;
};

struct ENGINE_API FActorComponentTickFunction : public FTickFunction
{
	class UActorComponent* Target = nullptr;
};

// The view modes of the renderer: what a view shows of the scene.
enum EViewModeIndex : int
{
	VMI_BrushWireframe = 0,
	VMI_Wireframe = 1,
	VMI_Unlit = 2,
	VMI_Lit = 3,
	VMI_Lit_DetailLighting = 4,
	VMI_LightingOnly = 5,
	VMI_LightComplexity = 6,
	VMI_ShaderComplexity = 8,
	VMI_LightmapDensity = 9,
	VMI_LitLightmapDensity = 10,
	VMI_ReflectionOverride = 11,
	VMI_VisualizeBuffer = 12,
	VMI_Max,
};
