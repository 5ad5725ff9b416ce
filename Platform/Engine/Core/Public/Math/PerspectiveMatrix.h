// Projection matrices. The reversed-Z forms put the near plane at depth 1 and infinity (or the far plane) at 0.
#pragma once

#include "Math/Plane.h"

// Infinite (MinZ == MaxZ, or no MaxZ) or finite reversed-Z perspective, from half the horizontal field of view in
// radians.
struct FReversedZPerspectiveMatrix : public FMatrix
{
	FReversedZPerspectiveMatrix(double HalfFOV, double Width, double Height, double MinZ)
		: FReversedZPerspectiveMatrix(HalfFOV, HalfFOV, 1.0, Width / Height, MinZ, MinZ) {}
	FReversedZPerspectiveMatrix(double HalfFOV, double Width, double Height, double MinZ, double MaxZ)
		: FReversedZPerspectiveMatrix(HalfFOV, HalfFOV, 1.0, Width / Height, MinZ, MaxZ) {}
	FReversedZPerspectiveMatrix(double HalfFOVX, double HalfFOVY, double MultFOVX, double MultFOVY, double MinZ, double MaxZ)
		: FMatrix(FPlane(MultFOVX / FMath::Tan(HalfFOVX), 0, 0, 0), FPlane(0, MultFOVY / FMath::Tan(HalfFOVY), 0, 0),
			FPlane(0, 0, MinZ == MaxZ ? 0.0 : MinZ / (MinZ - MaxZ), 1),
			FPlane(0, 0, MinZ == MaxZ ? MinZ : -MaxZ * MinZ / (MinZ - MaxZ), 0)) {}
};

// Reversed-Z orthographic projection over half-width and half-height, depth scaled by ZScale and offset by ZOffset.
struct FReversedZOrthoMatrix : public FMatrix
{
	FReversedZOrthoMatrix(double Width, double Height, double ZScale, double ZOffset)
		: FMatrix(FPlane(Width ? 1.0 / Width : 1.0, 0, 0, 0), FPlane(0, Height ? 1.0 / Height : 1.0, 0, 0),
			FPlane(0, 0, -ZScale, 0), FPlane(0, 0, 1.0 - ZOffset * ZScale, 1)) {}
};
