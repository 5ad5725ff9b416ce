// FBoxSphereBounds: an axis-aligned box (origin and half-extent) with the radius of a sphere around it.
#pragma once

#include "Math/MathTypes.h"

struct FBoxSphereBounds
{
	FVector Origin;
	FVector BoxExtent;
	double SphereRadius = 0;

	FBoxSphereBounds() = default;
	FBoxSphereBounds(const FVector& InOrigin, const FVector& InExtent, double InRadius) : Origin(InOrigin), BoxExtent(InExtent), SphereRadius(InRadius) {}
	explicit FBoxSphereBounds(const FBox& Box) : Origin(Box.GetCenter()), BoxExtent(Box.GetExtent()), SphereRadius(Box.GetExtent().Size()) {}
	FBox GetBox() const { return FBox(Origin - BoxExtent, Origin + BoxExtent); }
	// The bounds of the box carried through a transform (the box of its eight moved corners).
	FBoxSphereBounds TransformBy(const FTransform& T) const { return FBoxSphereBounds(GetBox().TransformBy(T)); }
};
