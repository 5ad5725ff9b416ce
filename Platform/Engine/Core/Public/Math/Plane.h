// FPlane: a plane X*x + Y*y + Z*z = W, also used as a four-component row of a matrix.
#pragma once

#include "Math/MathTypes.h"

struct FPlane : public FVector4
{
	FPlane() = default;
	FPlane(double InX, double InY, double InZ, double InW) : FVector4(InX, InY, InZ, InW) {}
	FPlane(const FVector4& V) : FVector4(V) {}
	FPlane(const FVector& Normal, double InW) : FVector4(Normal, InW) {}
	double PlaneDot(const FVector& P) const { return X * P.X + Y * P.Y + Z * P.Z - W; }
};
