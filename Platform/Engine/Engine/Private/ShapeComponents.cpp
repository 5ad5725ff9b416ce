/*
 * Hides shape components in game by default and computes capsule and box bounds by transforming a
 * local box, centred on the origin, that encloses the shape.
 */
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/ShapeComponent.h"

UShapeComponent::UShapeComponent()
{
	bHiddenInGame = true;
}

FBoxSphereBounds UCapsuleComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	const FVector Extent(CapsuleRadius, CapsuleRadius, CapsuleHalfHeight);
	return FBoxSphereBounds(FBox(-Extent, Extent).TransformBy(LocalToWorld));
}

FBoxSphereBounds UBoxComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	return FBoxSphereBounds(FBox(-BoxExtent, BoxExtent).TransformBy(LocalToWorld));
}
