// The engine's vector, rotation, transform and colour types, in double precision where the engine uses it.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"
#include "Templates/TypeHash.h"

// A whole-number pair that serves both as a position and as a size: FIntRect keeps its corners in
// it and returns its dimensions as one.
struct FIntPoint
{
	int32 X = 0, Y = 0;
	constexpr FIntPoint() = default;
	constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}
	explicit constexpr FIntPoint(int32 XY) : X(XY), Y(XY) {}
	static constexpr FIntPoint ZeroValue() { return FIntPoint(0, 0); }
	bool operator==(const FIntPoint& O) const { return X == O.X && Y == O.Y; }
	bool operator!=(const FIntPoint& O) const { return !(*this == O); }
	FIntPoint operator+(const FIntPoint& O) const { return {X + O.X, Y + O.Y}; }
	FIntPoint operator-(const FIntPoint& O) const { return {X - O.X, Y - O.Y}; }
	FIntPoint operator*(int32 S) const { return {X * S, Y * S}; }
	// Integer division drops the fraction towards zero, so (-3, 5) / 2 gives (-1, 2). S must not
	// be zero.
	FIntPoint operator/(int32 S) const { return {X / S, Y / S}; }
	// X and Y are widened to double before they are multiplied, so large coordinates do not
	// overflow int32. The length is then cut down to a whole number: (3, 4) gives 5, and (1, 1)
	// gives 1.
	int32 Size() const { return int32(FMath::Sqrt(double(X) * X + double(Y) * Y)); }
	int32 GetMax() const { return FMath::Max(X, Y); }
	int32 GetMin() const { return FMath::Min(X, Y); }
	FString ToString() const { return FString::Printf(TEXT("X=%d Y=%d"), X, Y); }
};
inline uint32 GetTypeHash(const FIntPoint& P) { return HashCombine(uint32(P.X), uint32(P.Y)); }

struct FIntVector
{
	int32 X = 0, Y = 0, Z = 0;
	FIntVector() = default;
	FIntVector(int32 InX, int32 InY, int32 InZ) : X(InX), Y(InY), Z(InZ) {}
	bool operator==(const FIntVector& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
};

// A half-open rectangle: Min is inside, Max is just outside. Sizes are therefore plain
// differences, and neighbours that share an edge do not overlap. From (2, 3) to (5, 7) it is 3
// wide and 4 high, and Contains rejects (5, 3).
struct FIntRect
{
	FIntPoint Min, Max;
	FIntRect() = default;
	FIntRect(int32 X0, int32 Y0, int32 X1, int32 Y1) : Min(X0, Y0), Max(X1, Y1) {}
	FIntRect(FIntPoint InMin, FIntPoint InMax) : Min(InMin), Max(InMax) {}
	int32 Width() const { return Max.X - Min.X; }
	int32 Height() const { return Max.Y - Min.Y; }
	FIntPoint Size() const { return {Width(), Height()}; }
	// Two negative sides multiply to a positive area, so test an inverted rectangle with IsEmpty
	// and not with the sign of this result.
	int32 Area() const { return Width() * Height(); }
	bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
	bool Contains(FIntPoint P) const { return P.X >= Min.X && P.X < Max.X && P.Y >= Min.Y && P.Y < Max.Y; }
	bool operator==(const FIntRect& O) const { return Min == O.Min && Max == O.Max; }
	bool operator!=(const FIntRect& O) const { return !(*this == O); }
};

struct FVector2D
{
	double X = 0, Y = 0;
	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
	explicit FVector2D(FIntPoint P) : X(P.X), Y(P.Y) {}
	static constexpr FVector2D ZeroVector() { return {0, 0}; }
	FVector2D operator+(const FVector2D& O) const { return {X + O.X, Y + O.Y}; }
	FVector2D operator-(const FVector2D& O) const { return {X - O.X, Y - O.Y}; }
	FVector2D operator*(double S) const { return {X * S, Y * S}; }
	FVector2D operator*(const FVector2D& O) const { return {X * O.X, Y * O.Y}; }
	FVector2D operator/(double S) const { return {X / S, Y / S}; }
	// Divides axis by axis with no zero check; both components of O must be non-zero for a finite
	// result.
	FVector2D operator/(const FVector2D& O) const { return {X / O.X, Y / O.Y}; }
	// Exact comparison with no tolerance, so values that went through different arithmetic may
	// differ here by a rounding error.
	bool operator==(const FVector2D& O) const { return X == O.X && Y == O.Y; }
	bool operator!=(const FVector2D& O) const { return !(*this == O); }
	bool IsZero() const { return X == 0 && Y == 0; }
	FIntPoint IntPoint() const { return {FMath::RoundToInt(X), FMath::RoundToInt(Y)}; }
};
using FVector2f = FVector2D;

struct FVector
{
	double X = 0, Y = 0, Z = 0;
	constexpr FVector() = default;
	constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
	// Puts V on all three axes. It is explicit so that a bare number is not silently taken for a
	// vector.
	explicit constexpr FVector(double V) : X(V), Y(V), Z(V) {}
	// The argument only selects this overload; the member initialisers have already set the vector
	// to zero.
	explicit FVector(EForceInit) {}
	static constexpr FVector ZeroVector() { return {0, 0, 0}; }
	static constexpr FVector OneVector() { return {1, 1, 1}; }
	static constexpr FVector ForwardVector() { return {1, 0, 0}; }
	static constexpr FVector RightVector() { return {0, 1, 0}; }
	static constexpr FVector UpVector() { return {0, 0, 1}; }
	FVector operator+(const FVector& O) const { return {X + O.X, Y + O.Y, Z + O.Z}; }
	FVector operator-(const FVector& O) const { return {X - O.X, Y - O.Y, Z - O.Z}; }
	FVector operator-() const { return {-X, -Y, -Z}; }
	FVector operator*(double S) const { return {X * S, Y * S, Z * S}; }
	FVector operator*(const FVector& O) const { return {X * O.X, Y * O.Y, Z * O.Z}; }
	FVector operator/(double S) const { return {X / S, Y / S, Z / S}; }
	FVector operator/(const FVector& O) const { return {X / O.X, Y / O.Y, Z / O.Z}; }
	FVector& operator+=(const FVector& O) { X += O.X; Y += O.Y; Z += O.Z; return *this; }
	FVector& operator-=(const FVector& O) { X -= O.X; Y -= O.Y; Z -= O.Z; return *this; }
	FVector& operator*=(double S) { X *= S; Y *= S; Z *= S; return *this; }
	bool operator==(const FVector& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
	bool operator!=(const FVector& O) const { return !(*this == O); }
	// Dot product. In C++ both | and ^ bind more loosely than +, * and ==, so put brackets around
	// them in larger expressions.
	double operator|(const FVector& O) const { return X * O.X + Y * O.Y + Z * O.Z; }
	// Cross product, where operand order matters: (1, 0, 0) ^ (0, 1, 0) gives (0, 0, 1), and
	// swapping the two flips the sign.
	FVector operator^(const FVector& O) const { return {Y * O.Z - Z * O.Y, Z * O.X - X * O.Z, X * O.Y - Y * O.X}; }
	static double DotProduct(const FVector& A, const FVector& B) { return A | B; }
	static FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
	static double Dist(const FVector& A, const FVector& B) { return (A - B).Size(); }
	double Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
	double SizeSquared() const { return X * X + Y * Y + Z * Z; }
	FVector GetSafeNormal(double Tolerance = UE_SMALL_NUMBER) const
	{
		// Tolerance is compared with the squared length, which saves a square root for tiny
		// vectors. With a Tolerance of 0.01, a vector of length 0.1 or less comes back as zero.
		// The check also keeps a zero vector from being divided by zero.
		const double S = SizeSquared();
		return S <= Tolerance ? ZeroVector() : *this / FMath::Sqrt(S);
	}
	bool Equals(const FVector& O, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// Each axis is checked on its own, so this is a cube around O and not a distance: with
		// Tolerance 1, an offset of (0.9, 0.9, 0.9) passes although it is about 1.56 long.
		return FMath::Abs(X - O.X) <= Tolerance && FMath::Abs(Y - O.Y) <= Tolerance && FMath::Abs(Z - O.Z) <= Tolerance;
	}
	bool IsNearlyZero(double Tolerance = UE_KINDA_SMALL_NUMBER) const { return Equals(ZeroVector(), Tolerance); }
	bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
	double GetMax() const { return FMath::Max3(X, Y, Z); }
	double GetMin() const { return FMath::Min3(X, Y, Z); }
	FString ToString() const { return FString::Printf(TEXT("X=%.3f Y=%.3f Z=%.3f"), X, Y, Z); }
};
inline FVector operator*(double S, const FVector& V) { return V * S; }
using FVector3d = FVector;
using FVector3f = FVector;

struct FVector4
{
	// The subscript operators count from X as 0 to W as 3, and FMatrix copies its rows through
	// them, so the order of these members matters. An index must stay within 0 to 3.
	double X = 0, Y = 0, Z = 0, W = 0;
	FVector4() = default;
	FVector4(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	// Converts implicitly, with W = 1 for a point. Pass 0 for a direction, so that a matrix's
	// translation row has no effect on it.
	FVector4(const FVector& V, double InW = 1) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}
	double& operator[](int32 I) { return (&X)[I]; }
	double operator[](int32 I) const { return (&X)[I]; }
};
using FVector4f = FVector4;

struct FQuat;

// Three separate angles. The arithmetic works on each angle alone and never wraps: 350 + 20 stays
// 370. Adding rotators is not the same as applying one rotation after another; multiply
// quaternions for that.
struct FRotator
{
	double Pitch = 0, Yaw = 0, Roll = 0;
	constexpr FRotator() = default;
	constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
	explicit FRotator(const FQuat& Q);
	static constexpr FRotator ZeroRotator() { return {0, 0, 0}; }
	FQuat Quaternion() const;
	FVector Vector() const;
	FVector RotateVector(const FVector& V) const;
	bool IsZero() const { return Pitch == 0 && Yaw == 0 && Roll == 0; }
	bool Equals(const FRotator& O, double Tolerance = UE_KINDA_SMALL_NUMBER) const;
	FRotator operator+(const FRotator& O) const { return {Pitch + O.Pitch, Yaw + O.Yaw, Roll + O.Roll}; }
	FRotator operator-(const FRotator& O) const { return {Pitch - O.Pitch, Yaw - O.Yaw, Roll - O.Roll}; }
	FRotator operator*(double S) const { return {Pitch * S, Yaw * S, Roll * S}; }
	bool operator==(const FRotator& O) const { return Pitch == O.Pitch && Yaw == O.Yaw && Roll == O.Roll; }
	bool operator!=(const FRotator& O) const { return !(*this == O); }
	FString ToString() const { return FString::Printf(TEXT("P=%f Y=%f R=%f"), Pitch, Yaw, Roll); }
};

// A rotation as a quaternion, by default the one that turns nothing. RotateVector and Inverse
// expect unit length and do not check it; GetNormalized restores it after drift.
struct FQuat
{
	double X = 0, Y = 0, Z = 0, W = 1;
	constexpr FQuat() = default;
	constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	// Axis must have unit length, or the quaternion will not. The half angle is used because
	// RotateVector applies the quaternion twice over: a quarter turn about Z gives roughly (0, 0,
	// 0.707, 0.707).
	FQuat(const FVector& Axis, double AngleRad)
	{
		const double S = FMath::Sin(AngleRad * 0.5);
		X = Axis.X * S; Y = Axis.Y * S; Z = Axis.Z * S; W = FMath::Cos(AngleRad * 0.5);
	}
	explicit FQuat(const FRotator& R) { *this = R.Quaternion(); }
	static constexpr FQuat Identity() { return {0, 0, 0, 1}; }
	// The right operand acts first: (A * B) rotates a vector by B and then by A. This is the
	// reverse of the order in FTransform and FMatrix.
	FQuat operator*(const FQuat& Q) const
	{
		return {W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
			W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z};
	}
	FVector RotateVector(const FVector& V) const
	{
		// Works out q * v * inverse(q) with two cross products instead of two quaternion products.
		// For a quarter turn about Z and V = (1, 0, 0), T is (0, 1.414, 0), T * W adds (0, 1, 0),
		// and Q ^ T adds (-1, 0, 0), leaving (0, 1, 0).
		const FVector Q(X, Y, Z);
		const FVector T = (Q ^ V) * 2.0;
		return V + T * W + (Q ^ T);
	}
	FVector UnrotateVector(const FVector& V) const { return Inverse().RotateVector(V); }
	// Negating the vector part gives the true inverse only at unit length.
	FQuat Inverse() const { return {-X, -Y, -Z, W}; }
	FQuat GetNormalized() const
	{
		const double S = FMath::Sqrt(X * X + Y * Y + Z * Z + W * W);
		// A quaternion of all zeros has no direction to keep, so it becomes the identity instead
		// of being divided by zero.
		return S > 0 ? FQuat(X / S, Y / S, Z / S, W / S) : Identity();
	}
	FRotator Rotator() const { return FRotator(*this); }
	bool Equals(const FQuat& Q, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		auto Near = [&](double A, double B) { return FMath::Abs(A - B) <= Tolerance; };
		// A quaternion and its full negation describe the same rotation, so a match with either
		// sign counts as equal.
		return (Near(X, Q.X) && Near(Y, Q.Y) && Near(Z, Q.Z) && Near(W, Q.W)) ||
			(Near(X, -Q.X) && Near(Y, -Q.Y) && Near(Z, -Q.Z) && Near(W, -Q.W));
	}
	bool IsIdentity(double Tolerance = UE_SMALL_NUMBER) const { return Equals(Identity(), Tolerance); }
};

struct FMatrix;

// Scale, then rotate, then translate. A * B applies A first: a child's relative transform times its
// parent's world transform gives the child's world transform.
struct FTransform
{
	FQuat Rotation;
	FVector Translation;
	// A default FVector is zero, which would flatten everything to a point, so the scale needs its
	// own initialiser for a default transform to be the identity.
	FVector Scale3D = FVector(1, 1, 1);

	FTransform() = default;
	explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
	explicit FTransform(const FRotator& InRotation) : Rotation(InRotation.Quaternion()) {}
	FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale = FVector(1, 1, 1))
		: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale) {}
	FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale = FVector(1, 1, 1))
		: Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale) {}
	static FTransform Identity() { return FTransform(); }

	// With scale 2, a quarter turn about Z and translation (10, 0, 0), the point (1, 0, 0) becomes
	// (2, 0, 0), then (0, 2, 0), then (10, 2, 0).
	FVector TransformPosition(const FVector& V) const { return Rotation.RotateVector(V * Scale3D) + Translation; }
	// For offsets and directions: the translation is left out, but the scale still changes the
	// length.
	FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(V * Scale3D); }
	// Undoes the three steps in reverse order. Each Scale3D component must be non-zero, as the
	// division is not guarded.
	FVector InverseTransformPosition(const FVector& V) const { return Rotation.UnrotateVector(V - Translation) / Scale3D; }
	FTransform operator*(const FTransform& Parent) const
	{
		FTransform Out;
		// Parent stands on the left because a quaternion product applies its right operand first,
		// and the child's rotation has to come first.
		Out.Rotation = Parent.Rotation * Rotation;
		// Scales multiply axis by axis and no shear is stored. The product matches applying both
		// transforms in turn when the parent's scale is uniform; an uneven one combined with a
		// rotated child can differ.
		Out.Scale3D = Scale3D * Parent.Scale3D;
		// The child's offset is measured in the parent's space, so the parent scales and turns it
		// before adding its own position. An offset of (1, 0, 0) under an unrotated parent with
		// scale 2 at (10, 0, 0) ends at (12, 0, 0).
		Out.Translation = Parent.Rotation.RotateVector(Translation * Parent.Scale3D) + Parent.Translation;
		return Out;
	}
	FTransform GetRelativeTransform(const FTransform& Other) const;
	FVector GetLocation() const { return Translation; }
	FVector GetTranslation() const { return Translation; }
	FQuat GetRotation() const { return Rotation; }
	FRotator Rotator() const { return Rotation.Rotator(); }
	FVector GetScale3D() const { return Scale3D; }
	void SetLocation(const FVector& V) { Translation = V; }
	void SetTranslation(const FVector& V) { Translation = V; }
	void SetRotation(const FQuat& Q) { Rotation = Q; }
	void SetScale3D(const FVector& S) { Scale3D = S; }
	bool Equals(const FTransform& O, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return Rotation.Equals(O.Rotation, Tolerance) && Translation.Equals(O.Translation, Tolerance) && Scale3D.Equals(O.Scale3D, Tolerance);
	}
	// Approximate, using the default tolerance of Equals, so a transform with small rounding
	// errors still counts.
	bool IsIdentity() const { return Equals(FTransform()); }
	// The transform as a row-vector matrix (Math/TransformMatrix.h defines them).
	inline FMatrix ToMatrixWithScale() const;
	inline FMatrix ToMatrixNoScale() const;
};

// Row-vector 4x4 matrix, as the engine's: a point is transformed as P * M.
struct FMatrix
{
	// Starts as the identity. Rows 0 to 2 hold the images of the axes and row 3 the translation,
	// which follows from points being row vectors.
	double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
	FMatrix() = default;
	// Rows X, Y, Z, W (FPlane converts to FVector4).
	FMatrix(const FVector4& InX, const FVector4& InY, const FVector4& InZ, const FVector4& InW)
	{
		const FVector4* Rows[4] = {&InX, &InY, &InZ, &InW};
		for (int32 I = 0; I < 4; ++I)
			for (int32 J = 0; J < 4; ++J) M[I][J] = (*Rows[I])[J];
	}
	static FMatrix Identity() { return FMatrix(); }
	// Uses only the upper 3x3 part, so rotation and scale apply but the translation row does not.
	FVector TransformVector(const FVector& V) const
	{
		return {V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0], V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
			V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]};
	}
	FVector GetOrigin() const { return {M[3][0], M[3][1], M[3][2]}; }
	void SetOrigin(const FVector& V) { M[3][0] = V.X; M[3][1] = V.Y; M[3][2] = V.Z; }
	// Clears the translation in a copy; this matrix is unchanged.
	FMatrix RemoveTranslation() const { FMatrix R = *this; R.M[3][0] = R.M[3][1] = R.M[3][2] = 0; return R; }
	FMatrix InverseFast() const { return Inverse(); }
	bool Equals(const FMatrix& O, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		for (int32 I = 0; I < 4; ++I)
			for (int32 J = 0; J < 4; ++J)
				if (FMath::Abs(M[I][J] - O.M[I][J]) > Tolerance) return false;
		return true;
	}
	// With row vectors the left matrix acts first: P * (A * B) equals (P * A) * B.
	FMatrix operator*(const FMatrix& O) const
	{
		FMatrix R;
		for (int32 I = 0; I < 4; ++I)
			for (int32 J = 0; J < 4; ++J)
			{
				// R was built as the identity, so each cell must be cleared before summing, or the
				// diagonal would come out 1 too large.
				R.M[I][J] = 0;
				for (int32 K = 0; K < 4; ++K) R.M[I][J] += M[I][K] * O.M[K][J];
			}
		return R;
	}
	FVector4 TransformFVector4(const FVector4& V) const
	{
		FVector4 R;
		// V.W weights the translation row: 1 moves a point by the full translation, 0 leaves a
		// direction unmoved.
		for (int32 J = 0; J < 4; ++J) R[J] = V.X * M[0][J] + V.Y * M[1][J] + V.Z * M[2][J] + V.W * M[3][J];
		return R;
	}
	// Returns all four components without dividing by W; after a perspective projection the caller
	// has to do that division.
	FVector4 TransformPosition(const FVector& V) const { return TransformFVector4(FVector4(V, 1)); }
	FMatrix GetTransposed() const
	{
		// Fills a separate matrix, since swapping cells by plain assignment in place would
		// overwrite values still to be read.
		FMatrix R;
		for (int32 I = 0; I < 4; ++I)
			for (int32 J = 0; J < 4; ++J) R.M[I][J] = M[J][I];
		return R;
	}
	FMatrix Inverse() const;
};
using FMatrix44f = FMatrix;

struct FColor;

struct FLinearColor
{
	// Channels are floats and nothing in the operators clamps them, so sums and products may leave
	// 0 to 1. A default colour is opaque black, whereas a default FColor has alpha 0.
	float R = 0, G = 0, B = 0, A = 1;
	constexpr FLinearColor() = default;
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.f) : R(InR), G(InG), B(InB), A(InA) {}
	explicit FLinearColor(const FColor& C);
	static constexpr FLinearColor Black() { return {0, 0, 0, 1}; }
	static constexpr FLinearColor White() { return {1, 1, 1, 1}; }
	static constexpr FLinearColor Transparent() { return {0, 0, 0, 0}; }
	static constexpr FLinearColor Red() { return {1, 0, 0, 1}; }
	static constexpr FLinearColor Green() { return {0, 1, 0, 1}; }
	static constexpr FLinearColor Blue() { return {0, 0, 1, 1}; }
	// Linear to display (sRGB) colour, rounded to bytes.
	FColor ToFColorSRGB() const;
	FColor ToFColor(bool bSRGB) const;
	static FLinearColor FromSRGBColor(const FColor& C);
	// Alpha is scaled with the colour: White() * 0.5 is half grey with alpha 0.5. To dim a colour
	// but keep it opaque, set A again afterwards.
	FLinearColor operator*(float S) const { return {R * S, G * S, B * S, A * S}; }
	FLinearColor operator+(const FLinearColor& O) const { return {R + O.R, G + O.G, B + O.B, A + O.A}; }
	bool operator==(const FLinearColor& O) const { return R == O.R && G == O.G && B == O.B && A == O.A; }
	bool operator!=(const FLinearColor& O) const { return !(*this == O); }
};

// Bytes in the engine's memory order: blue, green, red, alpha.
struct FColor
{
	// The constructor takes red first although blue is stored first, so raw bytes must not be
	// passed to it in memory order. Leaving out its alpha gives 255, while default construction
	// gives 0.
	uint8 B = 0, G = 0, R = 0, A = 0;
	constexpr FColor() = default;
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
	static constexpr FColor Black() { return {0, 0, 0, 255}; }
	static constexpr FColor White() { return {255, 255, 255, 255}; }
	static constexpr FColor Red() { return {255, 0, 0, 255}; }
	static constexpr FColor Green() { return {0, 255, 0, 255}; }
	static constexpr FColor Blue() { return {0, 0, 255, 255}; }
	// Packs alpha into the top byte and blue into the lowest, so Red() gives 0xFFFF0000. The casts
	// come before the shifts because a uint8 would otherwise be promoted to signed int, and alpha
	// would reach its sign bit.
	uint32 DWColor() const { return (uint32(A) << 24) | (uint32(R) << 16) | (uint32(G) << 8) | uint32(B); }
	// Only rescales bytes to 0 to 1, with no sRGB curve: 128 becomes about 0.502. Use it for bytes
	// that already hold linear data.
	FLinearColor ReinterpretAsLinear() const { return {R / 255.f, G / 255.f, B / 255.f, A / 255.f}; }
	bool operator==(const FColor& O) const { return DWColor() == O.DWColor(); }
	bool operator!=(const FColor& O) const { return !(*this == O); }
	FString ToString() const { return FString::Printf(TEXT("(R=%d,G=%d,B=%d,A=%d)"), R, G, B, A); }
};
static_assert(sizeof(FColor) == 4, "FColor is four packed bytes");

// An axis-aligned box that can be grown point by point. While IsValid is false the box is empty,
// and its zero corners do not stand for a point at the origin.
struct FBox
{
	FVector Min, Max;
	bool IsValid = false;
	FBox() = default;
	explicit FBox(EForceInit) {}
	// Marks the box valid without sorting the corners, so InMin must not exceed InMax on any axis.
	FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(true) {}
	FBox& operator+=(const FVector& P)
	{
		// The first point replaces both corners; merging it with the initial zeros would pull the
		// origin into the box. Adding (5, 5, 5) and then (7, 4, 6) gives Min (5, 4, 5) and Max (7,
		// 5, 6).
		if (!IsValid) { Min = Max = P; IsValid = true; }
		else
		{
			Min = {FMath::Min(Min.X, P.X), FMath::Min(Min.Y, P.Y), FMath::Min(Min.Z, P.Z)};
			Max = {FMath::Max(Max.X, P.X), FMath::Max(Max.Y, P.Y), FMath::Max(Max.Z, P.Z)};
		}
		return *this;
	}
	// Does not look at IsValid: an empty box reports a centre and extent of zero, so check the
	// flag first where that matters.
	FVector GetCenter() const { return (Min + Max) * 0.5; }
	// Half the size, measured from the centre to a face: corners (0, 0, 0) and (4, 2, 2) give (2,
	// 1, 1).
	FVector GetExtent() const { return (Max - Min) * 0.5; }
	FBox TransformBy(const FTransform& T) const;
};

// The flat counterpart of FBox, with the same rule that the corners mean nothing until bIsValid is
// set.
struct FBox2D
{
	FVector2D Min, Max;
	bool bIsValid = false;
	FBox2D() = default;
	FBox2D(const FVector2D& InMin, const FVector2D& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
	FBox2D& operator+=(const FVector2D& P)
	{
		// As in FBox, the first point sets both corners, so a box grown only from points far from
		// the origin does not stretch back to it.
		if (!bIsValid) { Min = Max = P; bIsValid = true; }
		else
		{
			Min = {FMath::Min(Min.X, P.X), FMath::Min(Min.Y, P.Y)};
			Max = {FMath::Max(Max.X, P.X), FMath::Max(Max.Y, P.Y)};
		}
		return *this;
	}
};
