// UBoxComponent: a collision box of half-extent BoxExtent.
#pragma once

#include "CoreMinimal.h"
#include "Components/ShapeComponent.h"
#include "BoxComponent.generated.h"

UCLASS(BlueprintType)
class ENGINE_API UBoxComponent : public UShapeComponent
{
	GENERATED_BODY()

public:
	// Assigning BoxExtent directly would leave Bounds stale until their next update.
	void SetBoxExtent(FVector InExtent) { BoxExtent = InExtent; UpdateBounds(); }
	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

	// Measured from the centre, so the default box is 64 units along each side before scaling.
	UPROPERTY(EditAnywhere)
	FVector BoxExtent = FVector(32, 32, 32);
};
