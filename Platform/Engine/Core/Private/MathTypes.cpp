/*
 * Does the longer calculations for rotations, transforms, matrices, colours and boxes. Rotators
 * hold degrees and are turned into quaternions to rotate vectors; the FRotator constructor goes
 * back from a quaternion, though perhaps to other angles for the same orientation. Colours pass
 * between 8-bit sRGB and linear floats, with alpha kept off the curve in both directions.
 */
#include "Math/MathTypes.h"

#include <cmath>

FQuat FRotator::Quaternion() const
{
	// Quaternions use half the angle, so this turns degrees into radians and halves them in one
	// step.
	const double DegToHalfRad = UE_PI / 360.0;
	double SP, SY, SR, CP, CY, CR;
	FMath::SinCos(&SP, &CP, Pitch * DegToHalfRad);
	FMath::SinCos(&SY, &CY, Yaw * DegToHalfRad);
	FMath::SinCos(&SR, &CR, Roll * DegToHalfRad);
	// A yaw of 90 alone leaves SY = CY = 0.7071 and gives (0, 0, 0.7071, 0.7071).
	return FQuat(CR * SP * SY - SR * CP * CY, -CR * SP * CY - SR * CP * SY, CR * CP * SY - SR * SP * CY,
		CR * CP * CY + SR * SP * SY);
}

FRotator::FRotator(const FQuat& Q)
{
	// Half the sine of the pitch for a unit quaternion, so it runs from -0.5 to 0.5. The threshold
	// is reached about 0.08 degrees from straight up or down.
	const double SingularityTest = Q.Z * Q.X - Q.W * Q.Y;
	const double YawY = 2.0 * (Q.W * Q.Z + Q.X * Q.Y);
	const double YawX = 1.0 - 2.0 * (Q.Y * Q.Y + Q.Z * Q.Z);
	const double Threshold = 0.4999995;
	const double RadToDeg = 180.0 / UE_PI;
	Yaw = std::atan2(YawY, YawX) * RadToDeg;
	if (SingularityTest < -Threshold)
	{
		Pitch = -90.0;
		// Looking straight up or down, yaw and roll turn about the same axis and only their
		// combination is known. Yaw is kept as computed and roll takes the rest.
		Roll = -Yaw - 2.0 * std::atan2(Q.X, Q.W) * RadToDeg;
	}
	else if (SingularityTest > Threshold)
	{
		Pitch = 90.0;
		Roll = Yaw - 2.0 * std::atan2(Q.X, Q.W) * RadToDeg;
	}
	else
	{
		// The branches above keep the argument strictly within -1 to 1, where asin is defined.
		Pitch = std::asin(2.0 * SingularityTest) * RadToDeg;
		Roll = std::atan2(-2.0 * (Q.W * Q.X + Q.Y * Q.Z), 1.0 - 2.0 * (Q.X * Q.X + Q.Y * Q.Y)) * RadToDeg;
	}
	auto Normalize = [](double A) {
		A = std::fmod(A, 360.0);
		if (A > 180.0) A -= 360.0;
		if (A < -180.0) A += 360.0;
		return A;
	};
	// The pole branches add angles and can leave the -180 to 180 range, for example -270, which
	// becomes 90. Pitch and yaw are already within it.
	Roll = Normalize(Roll);
}

FVector FRotator::Vector() const
{
	const double P = FMath::DegreesToRadians(Pitch);
	const double Y = FMath::DegreesToRadians(Yaw);
	// Roll turns about this direction and so does not affect it. Pitch 0 and yaw 90 give (0, 1,
	// 0).
	return FVector(std::cos(P) * std::cos(Y), std::cos(P) * std::sin(Y), std::sin(P));
}

FVector FRotator::RotateVector(const FVector& V) const { return Quaternion().RotateVector(V); }

bool FRotator::Equals(const FRotator& O, double Tolerance) const
{
	// Measures the shorter way round: 179 and -179 differ by 358, which becomes -2 and then 2.
	// Angles are compared one by one, so different triples for the same orientation are not equal.
	auto Diff = [](double A, double B) {
		double D = std::fmod(A - B, 360.0);
		if (D > 180.0) D -= 360.0;
		if (D < -180.0) D += 360.0;
		return std::abs(D);
	};
	return Diff(Pitch, O.Pitch) <= Tolerance && Diff(Yaw, O.Yaw) <= Tolerance && Diff(Roll, O.Roll) <= Tolerance;
}

FTransform FTransform::GetRelativeTransform(const FTransform& Other) const
{
	FTransform Out;
	const FQuat Inv = Other.Rotation.Inverse();
	Out.Scale3D = Scale3D / Other.Scale3D;
	Out.Rotation = Inv * Rotation;
	// Undoes Other in reverse order: translation, rotation, then scale. Without rotation,
	// positions 10 and 4 and a scale of 2 give 3. Other's scale must have no zero component.
	Out.Translation = Inv.RotateVector(Translation - Other.Translation) / Other.Scale3D;
	return Out;
}

FMatrix FMatrix::Inverse() const
{
	double Inv[16], A[16];
	// Flattens the matrix row by row, so A[6] is M[1][2].
	for (int32 I = 0; I < 16; ++I) A[I] = M[I / 4][I % 4];
	// Inv collects the signed 3x3 minors, already transposed; dividing them by the determinant
	// gives the inverse.
	Inv[0] = A[5] * A[10] * A[15] - A[5] * A[11] * A[14] - A[9] * A[6] * A[15] + A[9] * A[7] * A[14] + A[13] * A[6] * A[11] - A[13] * A[7] * A[10];
	Inv[4] = -A[4] * A[10] * A[15] + A[4] * A[11] * A[14] + A[8] * A[6] * A[15] - A[8] * A[7] * A[14] - A[12] * A[6] * A[11] + A[12] * A[7] * A[10];
	Inv[8] = A[4] * A[9] * A[15] - A[4] * A[11] * A[13] - A[8] * A[5] * A[15] + A[8] * A[7] * A[13] + A[12] * A[5] * A[11] - A[12] * A[7] * A[9];
	Inv[12] = -A[4] * A[9] * A[14] + A[4] * A[10] * A[13] + A[8] * A[5] * A[14] - A[8] * A[6] * A[13] - A[12] * A[5] * A[10] + A[12] * A[6] * A[9];
	Inv[1] = -A[1] * A[10] * A[15] + A[1] * A[11] * A[14] + A[9] * A[2] * A[15] - A[9] * A[3] * A[14] - A[13] * A[2] * A[11] + A[13] * A[3] * A[10];
	Inv[5] = A[0] * A[10] * A[15] - A[0] * A[11] * A[14] - A[8] * A[2] * A[15] + A[8] * A[3] * A[14] + A[12] * A[2] * A[11] - A[12] * A[3] * A[10];
	Inv[9] = -A[0] * A[9] * A[15] + A[0] * A[11] * A[13] + A[8] * A[1] * A[15] - A[8] * A[3] * A[13] - A[12] * A[1] * A[11] + A[12] * A[3] * A[9];
	Inv[13] = A[0] * A[9] * A[14] - A[0] * A[10] * A[13] - A[8] * A[1] * A[14] + A[8] * A[2] * A[13] + A[12] * A[1] * A[10] - A[12] * A[2] * A[9];
	Inv[2] = A[1] * A[6] * A[15] - A[1] * A[7] * A[14] - A[5] * A[2] * A[15] + A[5] * A[3] * A[14] + A[13] * A[2] * A[7] - A[13] * A[3] * A[6];
	Inv[6] = -A[0] * A[6] * A[15] + A[0] * A[7] * A[14] + A[4] * A[2] * A[15] - A[4] * A[3] * A[14] - A[12] * A[2] * A[7] + A[12] * A[3] * A[6];
	Inv[10] = A[0] * A[5] * A[15] - A[0] * A[7] * A[13] - A[4] * A[1] * A[15] + A[4] * A[3] * A[13] + A[12] * A[1] * A[7] - A[12] * A[3] * A[5];
	Inv[14] = -A[0] * A[5] * A[14] + A[0] * A[6] * A[13] + A[4] * A[1] * A[14] - A[4] * A[2] * A[13] - A[12] * A[1] * A[6] + A[12] * A[2] * A[5];
	Inv[3] = -A[1] * A[6] * A[11] + A[1] * A[7] * A[10] + A[5] * A[2] * A[11] - A[5] * A[3] * A[10] - A[9] * A[2] * A[7] + A[9] * A[3] * A[6];
	Inv[7] = A[0] * A[6] * A[11] - A[0] * A[7] * A[10] - A[4] * A[2] * A[11] + A[4] * A[3] * A[10] + A[8] * A[2] * A[7] - A[8] * A[3] * A[6];
	Inv[11] = -A[0] * A[5] * A[11] + A[0] * A[7] * A[9] + A[4] * A[1] * A[11] - A[4] * A[3] * A[9] - A[8] * A[1] * A[7] + A[8] * A[3] * A[5];
	Inv[15] = A[0] * A[5] * A[10] - A[0] * A[6] * A[9] - A[4] * A[1] * A[10] + A[4] * A[2] * A[9] + A[8] * A[1] * A[6] - A[8] * A[2] * A[5];
	// Expands along the first row, reusing the minors in the first column of Inv.
	double Det = A[0] * Inv[0] + A[1] * Inv[4] + A[2] * Inv[8] + A[3] * Inv[12];
	FMatrix R;
	// A determinant of exactly zero has no inverse, and the caller gets a default-constructed
	// matrix instead.
	if (Det == 0) return R;
	Det = 1.0 / Det;
	for (int32 I = 0; I < 16; ++I) R.M[I / 4][I % 4] = Inv[I] * Det;
	return R;
}

FLinearColor::FLinearColor(const FColor& C) { *this = FromSRGBColor(C); }

FLinearColor FLinearColor::MakeFromHSV8(uint8 H, uint8 S, uint8 V)
{
	const float Hue = float(H) * 360.0f / 255.0f;
	const float Saturation = float(S) / 255.0f;
	const float Value = float(V) / 255.0f;
	// The six sectors of the hue circle: one channel at the value, one at the bottom, one rising or falling.
	const float Sector = Hue / 60.0f;
	// H = 255 gives 360 degrees and sector 6. Held at 5 with a fraction of 1, Falling equals
	// Bottom, which is the same red as H = 0.
	const int32 Index = FMath::Min(int32(Sector), 5);
	const float Fraction = Sector - float(Index);
	const float Bottom = Value * (1.0f - Saturation);
	const float Falling = Value * (1.0f - Saturation * Fraction);
	const float Rising = Value * (1.0f - Saturation * (1.0f - Fraction));
	switch (Index)
	{
	case 0: return FLinearColor(Value, Rising, Bottom);
	case 1: return FLinearColor(Falling, Value, Bottom);
	case 2: return FLinearColor(Bottom, Value, Rising);
	case 3: return FLinearColor(Bottom, Falling, Value);
	case 4: return FLinearColor(Rising, Bottom, Value);
	default: return FLinearColor(Value, Bottom, Falling);
	}
}

FLinearColor FLinearColor::FromSRGBColor(const FColor& C)
{
	auto ToLinear = [](uint8 V) {
		const double S = V / 255.0;
		// The sRGB curve is a straight line near black and a power above it: 128 becomes about
		// 0.216.
		return float(S <= 0.04045 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4));
	};
	return FLinearColor(ToLinear(C.R), ToLinear(C.G), ToLinear(C.B), C.A / 255.f);
}

FColor FLinearColor::ToFColorSRGB() const { return ToFColor(true); }

FColor FLinearColor::ToFColor(bool bSRGB) const
{
	auto Encode = [bSRGB](float V) {
		double L = FMath::Clamp(double(V), 0.0, 1.0);
		if (bSRGB) L = L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055;
		// Adding 0.5 before floor rounds to the nearest step. A linear 0.5 gives 128 without the
		// curve and 188 with it.
		return uint8(FMath::Clamp(int32(std::floor(L * 255.0 + 0.5)), 0, 255));
	};
	// Alpha is coverage, not light, so it is scaled and rounded without the curve.
	return FColor(Encode(R), Encode(G), Encode(B), uint8(FMath::Clamp(int32(std::floor(double(A) * 255.0 + 0.5)), 0, 255)));
}

FBox FBox::TransformBy(const FTransform& T) const
{
	FBox Out;
	// An invalid box has no corners to transform, so the result is a default box.
	if (!IsValid) return Out;
	for (int32 I = 0; I < 8; ++I)
	{
		Out += T.TransformPosition(FVector(I & 1 ? Max.X : Min.X, I & 2 ? Max.Y : Min.Y, I & 4 ? Max.Z : Min.Z));
	}
	return Out;
}
