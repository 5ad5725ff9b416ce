// FMath: the engine's scalar helpers.
#pragma once

#include "CoreTypes.h"

#include <algorithm>
#include <cmath>

#define UE_PI 3.14159265358979323846
// The default tolerance of IsNearlyEqual and IsNearlyZero. It is absolute, not relative: near 1e9
// neighbouring doubles lie about 1.2e-7 apart, so there the test passes only for identical values.
#define UE_SMALL_NUMBER 1.e-8
#define UE_KINDA_SMALL_NUMBER 1.e-4
#define PI UE_PI
#define SMALL_NUMBER UE_SMALL_NUMBER
#define KINDA_SMALL_NUMBER UE_KINDA_SMALL_NUMBER

struct FMath
{
	template <typename T> static constexpr T Min(T A, T B) { return A < B ? A : B; }
	// On a tie both Min and Max return a value equal to A and B. A NaN fails the comparison, so
	// Max then yields A and Min yields B: the order of the arguments decides whether the NaN
	// survives.
	template <typename T> static constexpr T Max(T A, T B) { return A < B ? B : A; }
	// A NaN fails both comparisons and comes back unchanged, so clamping does not remove it.
	template <typename T> static constexpr T Clamp(T X, T Lo, T Hi) { return X < Lo ? Lo : (X > Hi ? Hi : X); }
	template <typename T> static constexpr T Abs(T A) { return A < T(0) ? -A : A; }
	template <typename T> static constexpr T Square(T A) { return A * A; }
	template <typename T> static constexpr T Sign(T A) { return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0)); }
	// Alpha is not limited to 0..1, and values outside extrapolate. The cast back to T cuts
	// fractions for integer types: Lerp(0, 10, 0.25) gives 2, not 2.5.
	template <typename T, typename U> static T Lerp(const T& A, const T& B, const U& Alpha) { return T(A + Alpha * (B - A)); }
	// Value & (Value - 1) clears the lowest set bit, which leaves 0 only when there was one: 8 & 7
	// is 0, but 12 & 11 is 8. Zero would pass that test, hence the separate check.
	template <typename T> static constexpr bool IsPowerOfTwo(T Value) { return Value > 0 && (Value & (Value - 1)) == 0; }
	// Meant for A >= 0 and B > 0, with A + B - 1 fitting in T. With B = 4, 7 gives 10 / 4 = 2 and
	// 8 gives 11 / 4 = 2.
	template <typename T> static constexpr T DivideAndRoundUp(T A, T B) { return (A + B - 1) / B; }
	template <typename T> static constexpr T DivideAndRoundDown(T A, T B) { return A / B; }
	static uint32 RoundUpToPowerOfTwo(uint32 Value)
	{
		// Above 2^31 the engine's shift by 32 wraps to 1.
		if (Value > (1u << 31)) return 1;
		// Starting at 1 makes an input of 0 return 1; 5 goes through 1, 2, 4 to 8.
		uint32 Result = 1;
		while (Result < Value) Result <<= 1;
		return Result;
	}
	static uint64 RoundUpToPowerOfTwo64(uint64 Value)
	{
		uint64 Result = 1;
		while (Result < Value) Result <<= 1;
		return Result;
	}
	static int32 FloorToInt(double V) { return int32(std::floor(V)); }
	static int32 CeilToInt(double V) { return int32(std::ceil(V)); }
	// Halves go towards positive infinity, unlike std::round, which goes away from zero: 2.5 gives
	// 3 and -2.5 gives -2.
	static int32 RoundToInt(double V) { return int32(std::floor(V + 0.5)); }
	static int64 FloorToInt64(double V) { return int64(std::floor(V)); }
	static int64 RoundToInt64(double V) { return int64(std::floor(V + 0.5)); }
	// The cast cuts towards zero, so -1.5 gives -1 where FloorToInt gives -2.
	static int32 TruncToInt(double V) { return int32(V); }
	static float FloorToFloat(float V) { return std::floor(V); }
	static double FloorToDouble(double V) { return std::floor(V); }
	static double RoundToDouble(double V) { return std::floor(V + 0.5); }
	// Keeps the sign of V: -1.25 gives -0.25, while Frac gives 0.75.
	static double Fractional(double V) { return V - std::trunc(V); }
	static double Frac(double V) { return V - std::floor(V); }
	static double Sqrt(double V) { return std::sqrt(V); }
	static float Sqrt(float V) { return std::sqrt(V); }
	static double InvSqrt(double V) { return 1.0 / std::sqrt(V); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	static float Pow(float A, float B) { return std::pow(A, B); }
	static double Sin(double V) { return std::sin(V); }
	static double Cos(double V) { return std::cos(V); }
	static double Tan(double V) { return std::tan(V); }
	static double Atan(double V) { return std::atan(V); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	// Rounding can push the dot product of two unit vectors slightly past 1, for which std::acos
	// returns NaN; the clamp turns that into an angle of 0.
	static double Acos(double V) { return std::acos(Clamp(V, -1.0, 1.0)); }
	static double Asin(double V) { return std::asin(Clamp(V, -1.0, 1.0)); }
	static double Exp(double V) { return std::exp(V); }
	static double Loge(double V) { return std::log(V); }
	static double Log2(double V) { return std::log2(V); }
	static double Fmod(double A, double B) { return std::fmod(A, B); }
	static void SinCos(double* S, double* C, double V) { *S = std::sin(V); *C = std::cos(V); }
	static bool IsNearlyEqual(double A, double B, double Tolerance = UE_SMALL_NUMBER) { return Abs(A - B) <= Tolerance; }
	static bool IsNearlyZero(double A, double Tolerance = UE_SMALL_NUMBER) { return Abs(A) <= Tolerance; }
	static bool IsFinite(double A) { return std::isfinite(A); }
	static bool IsNaN(double A) { return std::isnan(A); }
	static constexpr double DegreesToRadians(double D) { return D * (UE_PI / 180.0); }
	static constexpr double RadiansToDegrees(double R) { return R * (180.0 / UE_PI); }
	template <typename T> static T Max3(T A, T B, T C) { return Max(Max(A, B), C); }
	template <typename T> static T Min3(T A, T B, T C) { return Min(Min(A, B), C); }
};
