// FMinimalViewInfo: what a camera reports about its view: where it is, how it projects, its post-process
// settings and their blend weight.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Scene.h"

namespace ECameraProjectionMode
{
enum Type { Perspective, Orthographic };
}

struct ENGINE_API FMinimalViewInfo
{
	FVector Location;
	FRotator Rotation;
	// Horizontal field of view in degrees (perspective).
	float FOV = 90.0f;
	float DesiredFOV = 90.0f;
	// Width of the view in world units (orthographic).
	float OrthoWidth = 512.0f;
	float OrthoNearClipPlane = 0.0f;
	float OrthoFarClipPlane = 2097152.0f;
	float PerspectiveNearClipPlane = -1.0f;
	float AspectRatio = 1.33333333f;
	uint32 bConstrainAspectRatio : 1;
	uint32 bUseFieldOfViewForLOD : 1;
	ECameraProjectionMode::Type ProjectionMode = ECameraProjectionMode::Perspective;
	// 0 leaves PostProcessSettings out, 1 applies them fully.
	float PostProcessBlendWeight = 0.0f;
	FPostProcessSettings PostProcessSettings;
	FVector2D OffCenterProjectionOffset;

	FMinimalViewInfo() : bConstrainAspectRatio(false), bUseFieldOfViewForLOD(true) {}
};
