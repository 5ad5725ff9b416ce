// Matrices made from rotations, translations and transforms (row vectors: a point is P * M).
#pragma once

#include "Math/MathTypes.h"
#include "Math/Plane.h"

// The rotation that turns the X axis into the rotator's forward direction (and Y, Z into right and up).
struct FRotationMatrix : public FMatrix
{
	explicit FRotationMatrix(const FRotator& Rot) : FMatrix(Make(Rot.Quaternion())) {}
	static FMatrix Make(const FRotator& Rot) { return Make(Rot.Quaternion()); }
	static FMatrix Make(const FQuat& Q)
	{
		const FVector X = Q.RotateVector(FVector(1, 0, 0)), Y = Q.RotateVector(FVector(0, 1, 0)), Z = Q.RotateVector(FVector(0, 0, 1));
		return FMatrix(FPlane(X.X, X.Y, X.Z, 0), FPlane(Y.X, Y.Y, Y.Z, 0), FPlane(Z.X, Z.Y, Z.Z, 0), FPlane(0, 0, 0, 1));
	}
};

struct FQuatRotationMatrix : public FMatrix
{
	explicit FQuatRotationMatrix(const FQuat& Q) : FMatrix(FRotationMatrix::Make(Q)) {}
};

// The inverse of FRotationMatrix: world directions into the rotator's frame.
struct FInverseRotationMatrix : public FMatrix
{
	explicit FInverseRotationMatrix(const FRotator& Rot) : FMatrix(FRotationMatrix::Make(Rot).GetTransposed()) {}
};

struct FTranslationMatrix : public FMatrix
{
	explicit FTranslationMatrix(const FVector& Delta) { SetOrigin(Delta); }
	static FMatrix Make(const FVector& Delta) { return FTranslationMatrix(Delta); }
};

struct FScaleMatrix : public FMatrix
{
	explicit FScaleMatrix(const FVector& Scale) { M[0][0] = Scale.X; M[1][1] = Scale.Y; M[2][2] = Scale.Z; }
};

inline FMatrix FTransform::ToMatrixNoScale() const
{
	FMatrix R = FRotationMatrix::Make(Rotation);
	R.SetOrigin(Translation);
	return R;
}

inline FMatrix FTransform::ToMatrixWithScale() const
{
	FMatrix R = FScaleMatrix(Scale3D) * FRotationMatrix::Make(Rotation);
	R.SetOrigin(Translation);
	return R;
}
