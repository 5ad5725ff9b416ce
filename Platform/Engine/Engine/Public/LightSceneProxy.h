// FLightSceneProxy: a light as the renderer sees it (render thread once it is in the scene).
#pragma once

#include "CoreMinimal.h"

enum class ELightKind : uint8 { Directional, Point, Sky };

class ENGINE_API FLightSceneProxy
{
public:
	ELightKind Kind = ELightKind::Directional;
	// LightColor × Intensity, linear.
	FLinearColor Color;
	FLinearColor LowerColor;
	// Render thread: updated by the scene when the component moves.
	FVector Position;
	// The direction the light travels (directional), unit length.
	FVector Direction = FVector(1, 0, 0);
	float Radius = 1000.0f;
	float SpecularScale = 1.0f;
};
