// UCapsuleComponent: a collision capsule along the local Z axis.
#pragma once

#include "CoreMinimal.h"
#include "Components/ShapeComponent.h"
#include "CapsuleComponent.generated.h"

UCLASS(BlueprintType)
class ENGINE_API UCapsuleComponent : public UShapeComponent
{
	GENERATED_BODY()

public:
	// The half-height includes the rounded ends, so it is raised to at least the radius: radius 50
	// with half-height 44 gives 50, a sphere.
	void SetCapsuleSize(float InRadius, float InHalfHeight) { CapsuleRadius = InRadius; CapsuleHalfHeight = FMath::Max(InHalfHeight, InRadius); UpdateBounds(); }
	// Only the X scale counts here, so a different Y scale has no effect on the radius.
	float GetScaledCapsuleRadius() const { return CapsuleRadius * GetComponentScale().X; }
	float GetScaledCapsuleHalfHeight() const { return CapsuleHalfHeight * GetComponentScale().Z; }
	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

	UPROPERTY(EditAnywhere)
	float CapsuleHalfHeight = 44.0f;
	UPROPERTY(EditAnywhere)
	float CapsuleRadius = 22.0f;
};
