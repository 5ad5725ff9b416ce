/*
 * Turns colours into the raw bytes of three texel layouts and back, one texel at a time or a row
 * at a time. ReadTexel and WriteTexel hold the byte order of each format, and the half-float
 * format goes through FFloat16 in both. WriteTexelRow picks a vector path when the processor has
 * one and otherwise falls back to WriteTexel per colour. The paths for one format must keep the
 * same rounding, or a texture's contents would depend on the machine.
 */
#include "PixelFormat.h"
#include "HAL/PlatformMisc.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Zero marks a format without a texel layout here; texture code tests for it before it touches any
// data.
int32 GetPixelFormatBytes(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_B8G8R8A8:
	case PF_R8G8B8A8: return 4;
	case PF_FloatRGBA: return 8;
	default: return 0;
	}
}

const TCHAR* GetPixelFormatString(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_B8G8R8A8: return TEXT("PF_B8G8R8A8");
	case PF_R8G8B8A8: return TEXT("PF_R8G8B8A8");
	case PF_FloatRGBA: return TEXT("PF_FloatRGBA");
	default: return TEXT("PF_Unknown");
	}
}

namespace
{
#if defined(__x86_64__)
// The processor's conversions round to nearest even, as the language's conversion does; without them each
// texel takes a call into the compiler's soft-float helpers.
__attribute__((target("f16c"))) uint16 FromFloatF16C(float Value) { return uint16(_cvtss_sh(Value, _MM_FROUND_TO_NEAREST_INT)); }
// Holds F16C instructions whatever the build's target, so it may run only after
// HasF16CInstructionSet has said yes.
__attribute__((target("f16c"))) float ToFloatF16C(uint16 Bits) { return _cvtsh_ss(Bits); }
#endif

#if !defined(__FLT16_MANT_DIG__)
// Without the language's half type (older compilers): the same conversions in integer steps, rounding to
// nearest even; a NaN keeps the top of its payload and becomes quiet, as the processor's conversion does.
uint32 FloatBits(float Value)
{
	uint32 Bits;
	std::memcpy(&Bits, &Value, sizeof(Bits));
	return Bits;
}

float BitsFloat(uint32 Bits)
{
	float Value;
	std::memcpy(&Value, &Bits, sizeof(Value));
	return Value;
}

uint16 FromFloatBits(float Value)
{
	uint32 X = FloatBits(Value);
	const uint32 Sign = X & 0x80000000u;
	X ^= Sign;
	uint32 Out;
	if (X >= 0x7f800000u)
	{
		Out = X > 0x7f800000u ? (0x7e00u | ((X >> 13) & 0x3ffu)) : 0x7c00u;
	}
	else if (X >= ((127u + 16u) << 23))
	{
		// From 65536 (2^16) up, no finite half is near enough, so the result is infinity.
		Out = 0x7c00u;
	}
	else if (X < (113u << 23))
	{
		// Below the smallest normal half: adding a magic number lets the float unit do the rounding.
		const uint32 Magic = ((127u - 15u) + (23u - 10u) + 1u) << 23;
		// Magic is the bits of 0.5f, whose float step is 2^-24, the same as the smallest half. The
		// sum's low bits therefore count such steps: 2^-24 gives 0x3f000001, less 0x3f000000
		// leaves 1.
		Out = FloatBits(BitsFloat(X) + BitsFloat(Magic)) - Magic;
	}
	else
	{
		const uint32 MantissaOdd = (X >> 13) & 1u;
		// Rebiases the exponent and rounds the 13 dropped bits in one addition. An exact tie
		// carries only when the kept mantissa is odd, which gives nearest even. 1.0f, 0x3f800000,
		// becomes 0x07800fff and shifts down to 0x3c00. A carry may run into the exponent: 65520
		// ends as 0x7c00, infinity.
		X += (uint32(15 - 127) << 23) + 0xfffu + MantissaOdd;
		Out = X >> 13;
	}
	return uint16(Out | (Sign >> 16));
}

float ToFloatBits(uint16 Half)
{
	const uint32 ShiftedExponent = 0x7c00u << 13;
	uint32 Out = (uint32(Half) & 0x7fffu) << 13;
	const uint32 Exponent = ShiftedExponent & Out;
	Out += (127u - 15u) << 23;
	if (Exponent == ShiftedExponent)
	{
		// The first rebias takes exponent 31 to 143; another 112 makes it 255, the float's
		// infinity and NaN exponent.
		Out += (128u - 16u) << 23;
		// A NaN comes out quiet.
		if ((Out & 0x7fffffu) != 0) Out |= 0x400000u;
	}
	else if (Exponent == 0)
	{
		Out += 1u << 23;
		// A subnormal half has no implied leading one, but the float built here has. Taking 2^-14
		// away removes it and normalises the rest: half 0x0001 becomes 2^-14 + 2^-24, then 2^-24.
		Out = FloatBits(BitsFloat(Out) - BitsFloat(113u << 23));
	}
	return BitsFloat(Out | ((uint32(Half) & 0x8000u) << 16));
}
#endif
} // namespace

uint16 FFloat16::FromFloat(float Value)
{
#if defined(__x86_64__)
	if (FPlatformMisc::HasF16CInstructionSet()) return FromFloatF16C(Value);
#endif
#if defined(__FLT16_MANT_DIG__)
	const _Float16 Half = static_cast<_Float16>(Value);
	uint16 Bits;
	std::memcpy(&Bits, &Half, sizeof(Bits));
	return Bits;
#else
	return FromFloatBits(Value);
#endif
}

float FFloat16::ToFloat(uint16 Bits)
{
#if defined(__x86_64__)
	if (FPlatformMisc::HasF16CInstructionSet()) return ToFloatF16C(Bits);
#endif
#if defined(__FLT16_MANT_DIG__)
	_Float16 Half;
	std::memcpy(&Half, &Bits, sizeof(Bits));
	return static_cast<float>(Half);
#else
	return ToFloatBits(Bits);
#endif
}

static uint8 ToByte(float V)
{
	const float C = V < 0.f ? 0.f : (V > 1.f ? 1.f : V);
	// Rounds halves up: 0.5 gives 127.5 + 0.5 = 128. ByteRowSSE41 repeats this clamp and rounding.
	return uint8(std::floor(C * 255.f + 0.5f));
}

FLinearColor ReadTexel(EPixelFormat Format, const uint8* T)
{
	switch (Format)
	{
	case PF_B8G8R8A8: return FLinearColor(T[2] / 255.f, T[1] / 255.f, T[0] / 255.f, T[3] / 255.f);
	case PF_R8G8B8A8: return FLinearColor(T[0] / 255.f, T[1] / 255.f, T[2] / 255.f, T[3] / 255.f);
	case PF_FloatRGBA:
	{
		uint16 H[4];
		// Copied rather than cast, since T is a byte pointer with no promise of uint16 alignment.
		std::memcpy(H, T, sizeof(H));
		return FLinearColor(FFloat16::ToFloat(H[0]), FFloat16::ToFloat(H[1]), FFloat16::ToFloat(H[2]), FFloat16::ToFloat(H[3]));
	}
	default: return FLinearColor::Transparent();
	}
}

void WriteTexel(EPixelFormat Format, const FLinearColor& C, uint8* T)
{
	switch (Format)
	{
	case PF_B8G8R8A8: T[0] = ToByte(C.B); T[1] = ToByte(C.G); T[2] = ToByte(C.R); T[3] = ToByte(C.A); break;
	case PF_R8G8B8A8: T[0] = ToByte(C.R); T[1] = ToByte(C.G); T[2] = ToByte(C.B); T[3] = ToByte(C.A); break;
	case PF_FloatRGBA:
	{
		const uint16 H[4] = {FFloat16::FromFloat(C.R), FFloat16::FromFloat(C.G), FFloat16::FromFloat(C.B), FFloat16::FromFloat(C.A)};
		std::memcpy(T, H, sizeof(H));
		break;
	}
	default: break;
	}
}

namespace
{
#if defined(__x86_64__)
__attribute__((target("f16c"))) void HalfRowF16C(const FLinearColor* Colors, int32 Count, uint8* Texels)
{
	const float* In = &Colors[0].R;
	int32 I = 0;
	for (; I + 2 <= Count; I += 2)
	{
		// Eight floats are two colours, which become 16 bytes of halves; an odd last colour is
		// left to the loop below.
		const __m128i Halves = _mm256_cvtps_ph(_mm256_loadu_ps(In + 4 * I), _MM_FROUND_TO_NEAREST_INT);
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Texels + 8 * I), Halves);
	}
	for (; I < Count; ++I) WriteTexel(PF_FloatRGBA, Colors[I], Texels + 8 * I);
}

__attribute__((target("sse4.1"))) void ByteRowSSE41(const FLinearColor* Colors, int32 Count, uint8* Texels, bool bSwapRedBlue)
{
	const __m128 Zero = _mm_setzero_ps(), One = _mm_set1_ps(1.f), Scale = _mm_set1_ps(255.f), Half = _mm_set1_ps(0.5f);
	for (int32 I = 0; I < Count; ++I)
	{
		__m128 V = _mm_loadu_ps(&Colors[I].R);
		// Swaps lanes 0 and 2, red and blue, and leaves green and alpha in place.
		if (bSwapRedBlue) V = _mm_shuffle_ps(V, V, _MM_SHUFFLE(3, 0, 1, 2));
		// Truncation equals the floor in ToByte because the clamped value is never negative.
		const __m128i Q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(V, Zero), One), Scale), Half));
		const int32 Packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(Q, Q), Q));
		std::memcpy(Texels + 4 * I, &Packed, 4);
	}
}

bool HasSSE41()
{
	static const bool bHas = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("sse4.1") != 0;
	}();
	return bHas;
}
#endif
} // namespace

void WriteTexelRow(EPixelFormat Format, const FLinearColor* Colors, int32 Count, uint8* Texels)
{
	static_assert(sizeof(FLinearColor) == 4 * sizeof(float), "rows of FLinearColor are rows of floats");
#if defined(__x86_64__)
	if (Format == PF_FloatRGBA && FPlatformMisc::HasF16CInstructionSet())
	{
		HalfRowF16C(Colors, Count, Texels);
		return;
	}
	if ((Format == PF_B8G8R8A8 || Format == PF_R8G8B8A8) && HasSSE41())
	{
		ByteRowSSE41(Colors, Count, Texels, Format == PF_B8G8R8A8);
		return;
	}
#endif
	const int32 Bytes = GetPixelFormatBytes(Format);
	for (int32 I = 0; I < Count; ++I) WriteTexel(Format, Colors[I], Texels + int64(I) * Bytes);
}

float LinearToSRGB(float L)
{
	// Written as a negated test so that a NaN also returns 0.
	if (!(L > 0.f)) return 0.f;
	if (L >= 1.f) return 1.f;
	// A straight line near black, then a power curve: 0.001 gives 0.01292 and 0.5 gives about
	// 0.735.
	return L <= 0.0031308f ? L * 12.92f : 1.055f * std::pow(L, 1.f / 2.4f) - 0.055f;
}
