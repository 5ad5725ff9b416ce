#include "HAL/PlatformMisc.h"
#include "LightSceneProxy.h"
#include "Materials/MaterialRenderProxy.h"
#include "RenderParallel.h"
#include "SceneInterface.h"
#include "SceneRenderStages.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZORVA_LIGHTING_AVX2 1
#else
#define ZORVA_LIGHTING_AVX2 0
#endif

namespace
{
constexpr float InvPi = 0.31830988618f;

// The buffers a visualisation can show.
enum class EBuffer : uint8 { None, BaseColor, WorldNormal, Metallic, Roughness, Specular, SceneDepth, CustomDepth, CustomStencil };

EBuffer FindBuffer(const FName& Name)
{
	// A name that matches no entry yields None, which RenderSceneColor shows as base colour.
	const FString S = Name.ToString();
	struct FEntry { const TCHAR* Name; EBuffer Buffer; };
	for (const FEntry& E : {FEntry{TEXT("BaseColor"), EBuffer::BaseColor}, FEntry{TEXT("WorldNormal"), EBuffer::WorldNormal},
			 FEntry{TEXT("Metallic"), EBuffer::Metallic}, FEntry{TEXT("Roughness"), EBuffer::Roughness}, FEntry{TEXT("Specular"), EBuffer::Specular},
			 FEntry{TEXT("SceneDepth"), EBuffer::SceneDepth}, FEntry{TEXT("CustomDepth"), EBuffer::CustomDepth},
			 FEntry{TEXT("CustomStencil"), EBuffer::CustomStencil}})
	{
		if (S == E.Name) return E.Buffer;
	}
	return EBuffer::None;
}

// The buffer a visualisation shows, as a colour; false for none.
bool VisualizeBufferAt(const FGBuffer& G, int32 I, EBuffer Buffer, float Out[3])
{
	// Out is left untouched when the result is false. The base colour, metallic, roughness and
	// specular cases need the G-buffer's material planes to be allocated.
	switch (Buffer)
	{
	case EBuffer::BaseColor: Out[0] = G.BaseR[I]; Out[1] = G.BaseG[I]; Out[2] = G.BaseB[I]; return true;
	// Moves components from -1..1 to 0..1, so an upward normal (0,0,1) shows as (0.5, 0.5, 1) and
	// the background's zero normal as mid grey.
	case EBuffer::WorldNormal: Out[0] = G.NormalX[I] * 0.5f + 0.5f; Out[1] = G.NormalY[I] * 0.5f + 0.5f; Out[2] = G.NormalZ[I] * 0.5f + 0.5f; return true;
	case EBuffer::Metallic: Out[0] = Out[1] = Out[2] = G.Metallic[I]; return true;
	case EBuffer::Roughness: Out[0] = Out[1] = Out[2] = G.Roughness[I]; return true;
	case EBuffer::Specular: Out[0] = Out[1] = Out[2] = G.Specular[I]; return true;
	// A view distance of 2500 shows as 0.25; from 10000 on, background included, it is white.
	case EBuffer::SceneDepth: Out[0] = Out[1] = Out[2] = FMath::Min(1.0f, G.ViewZ[I] / 10000.0f); return true;
	// Pixels without a custom-depth surface hold 0 and so show black, unlike the white background
	// of scene depth.
	case EBuffer::CustomDepth: Out[0] = Out[1] = Out[2] = FMath::Min(1.0f, G.CustomZ[I] / 10000.0f); return true;
	case EBuffer::CustomStencil: Out[0] = Out[1] = Out[2] = G.Stencil[I] / 255.0f; return true;
	default: return false;
	}
}

// X^Y for X in [0, 1] and Y >= 1 (the specular lobe), through log2 and exp2 series: within about 2e-5 of pow
// where the result matters, and 0 where it falls below 2^-24. Branch-free, so a loop of it vectorises.
inline float LobePow(float X, float Y)
{
	const float Safe = X > 1e-30f ? X : 1e-30f;
	uint32 Bits;
	std::memcpy(&Bits, &Safe, 4);
	const uint32 MantissaBits = (Bits & 0x007FFFFFu) | 0x3F800000u;
	float M;
	std::memcpy(&M, &MantissaBits, 4);
	// A mantissa around 1 keeps the series short.
	const bool bHigh = M > 1.41421356f;
	M = bHigh ? M * 0.5f : M;
	const float Exponent = float(int32(Bits >> 23) - 127) + (bHigh ? 1.0f : 0.0f);
	const float T = (M - 1.0f) / (M + 1.0f), T2 = T * T;
	const float Log2 = Exponent + T * (2.8853900818f + T2 * (0.9617966939f + T2 * (0.5770780164f + T2 * 0.4121985831f)));
	const float Raw = Log2 * Y;
	const float E = Raw > -24.0f ? (Raw < 0.0f ? Raw : 0.0f) : -24.0f;
	// exp2: the integer part into the exponent bits, a series in the fraction.
	const int32 Truncated = int32(E);
	const int32 Whole = float(Truncated) > E ? Truncated - 1 : Truncated;
	const float F = E - float(Whole);
	const float P = 1.0f + F * (0.6931471806f + F * (0.2402265070f + F * (0.0555041087f + F * (0.0096181291f + F * (0.0013333558f + F * 0.0001540353f)))));
	const uint32 ScaleBits = uint32(Whole + 127) << 23;
	float Scale;
	std::memcpy(&Scale, &ScaleBits, 4);
	return ((X > 0.0f) & (Raw > -24.0f)) ? P * Scale : 0.0f;
}

// A light as the shading loop reads it: floats, the kind resolved.
struct FShadingLight
{
	// Kind decides which fields count: a sky light blends Lower and Color, a point light uses
	// Position and the radii, a directional one uses ToLight.
	ELightKind Kind;
	float Color[3], Lower[3];
	// ToLight is used as given, so the light's direction must already have unit length.
	float Position[3], ToLight[3];
	// InvRadius is 0 for a radius that is not positive; the distance test then rejects every
	// pixel, so such a point light adds nothing.
	float Radius, InvRadius, SpecularScale;
};

// The per-pixel rows a row's light loops read (each W long), filled by the surface pass. Blur is how far a
// surface's reflection of the sky spreads: 0 a mirror, 1 the whole hemisphere.
enum ERowInput { DiffR, DiffG, DiffB, SpecR, SpecG, SpecB, Power, Norm, Blur, PosX, PosY, PosZ, ViewX, ViewY, ViewZ, Lit, NumRowInputs };

// The sky a sky light stands for, by the height of a direction (the z of a unit vector): the light's colour at the
// zenith, paler towards the horizon, its lower colour below, soon after the horizon. The light's ambient term (the
// upper and lower colour weighted by the normal's height) is this dome's cosine-weighted hemisphere, near enough.
struct FSkyDome
{
	float Zenith[3], Horizon[3], Ground[3];

	explicit FSkyDome(const FShadingLight& Sky)
	{
		const float Luma = 0.2126f * Sky.Color[0] + 0.7152f * Sky.Color[1] + 0.0722f * Sky.Color[2];
		for (int32 K = 0; K < 3; ++K)
		{
			Zenith[K] = Sky.Color[K];
			Horizon[K] = 0.5f * (Sky.Color[K] + Luma);
			Ground[K] = Sky.Lower[K];
		}
	}
	// Branch-free: at most one of the two blends is not zero.
	void At(float Z, float& R, float& G, float& B) const
	{
		const float Up = std::sqrt(FMath::Max(Z, 0.0f)), Down = FMath::Min(1.0f, FMath::Max(-Z, 0.0f) * 6.0f);
		R = Horizon[0] + (Zenith[0] - Horizon[0]) * Up + (Ground[0] - Horizon[0]) * Down;
		G = Horizon[1] + (Zenith[1] - Horizon[1]) * Up + (Ground[1] - Horizon[1]) * Down;
		B = Horizon[2] + (Zenith[2] - Horizon[2]) * Up + (Ground[2] - Horizon[2]) * Down;
	}
};

// A row as the light loops see it: the normals, the surface inputs (Rows, by ERowInput) and the colour they add to.
struct FLightRow
{
	int32 Width;
	const float *NX, *NY, *NZ;
	const float* const* Rows;
	float *OutR, *OutG, *OutB;
};

#if defined(__SSE2__)
namespace Lanes4
{
using FFloats = __m128;
using FInts = __m128i;
constexpr int32 Lanes = 4;
inline FFloats Splat(float V) { return _mm_set1_ps(V); }
inline FFloats Zero() { return _mm_setzero_ps(); }
inline FFloats Load(const float* P) { return _mm_loadu_ps(P); }
inline void Store(float* P, FFloats V) { _mm_storeu_ps(P, V); }
inline FFloats Add(FFloats A, FFloats B) { return _mm_add_ps(A, B); }
inline FFloats Sub(FFloats A, FFloats B) { return _mm_sub_ps(A, B); }
inline FFloats Mul(FFloats A, FFloats B) { return _mm_mul_ps(A, B); }
inline FFloats Max(FFloats A, FFloats B) { return _mm_max_ps(A, B); }
inline FFloats Min(FFloats A, FFloats B) { return _mm_min_ps(A, B); }
inline FFloats And(FFloats A, FFloats B) { return _mm_and_ps(A, B); }
inline FFloats Or(FFloats A, FFloats B) { return _mm_or_ps(A, B); }
inline FFloats AndNot(FFloats A, FFloats B) { return _mm_andnot_ps(A, B); }
inline FFloats Greater(FFloats A, FFloats B) { return _mm_cmpgt_ps(A, B); }
inline FFloats Less(FFloats A, FFloats B) { return _mm_cmplt_ps(A, B); }
inline FFloats RSqrtEstimate(FFloats X) { return _mm_rsqrt_ps(X); }
inline FFloats RcpEstimate(FFloats X) { return _mm_rcp_ps(X); }
inline FFloats Sqrt(FFloats X) { return _mm_sqrt_ps(X); }
inline FFloats Negate(FFloats X) { return _mm_xor_ps(X, _mm_set1_ps(-0.0f)); }
inline FFloats Abs(FFloats X) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), X); }
inline FFloats Div(FFloats A, FFloats B) { return _mm_div_ps(A, B); }
inline FFloats NotEqual(FFloats A, FFloats B) { return _mm_cmpneq_ps(A, B); }
inline FFloats Select(FFloats Mask, FFloats A, FFloats B) { return _mm_or_ps(_mm_and_ps(Mask, A), _mm_andnot_ps(Mask, B)); }
inline FInts LaneIndices() { return _mm_setr_epi32(0, 1, 2, 3); }
inline bool AllTrue(FFloats Mask) { return _mm_movemask_ps(Mask) == 0xF; }
inline bool AllZeroBits(FFloats V) { return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(V), _mm_setzero_si128()))) == 0xF; }
inline FInts AsInts(FFloats V) { return _mm_castps_si128(V); }
inline FFloats AsFloats(FInts V) { return _mm_castsi128_ps(V); }
inline FFloats ToFloats(FInts V) { return _mm_cvtepi32_ps(V); }
inline FInts Truncate(FFloats V) { return _mm_cvttps_epi32(V); }
inline FInts ISplat(int32 V) { return _mm_set1_epi32(V); }
inline FInts IAnd(FInts A, FInts B) { return _mm_and_si128(A, B); }
inline FInts IOr(FInts A, FInts B) { return _mm_or_si128(A, B); }
inline FInts IAdd(FInts A, FInts B) { return _mm_add_epi32(A, B); }
inline FInts ISub(FInts A, FInts B) { return _mm_sub_epi32(A, B); }
inline FInts ShiftRight23(FInts V) { return _mm_srli_epi32(V, 23); }
inline FInts ShiftLeft23(FInts V) { return _mm_slli_epi32(V, 23); }
#define LANES_TARGET
#include "LightingLanes.inl"
#undef LANES_TARGET
} // namespace Lanes4
#endif

#if ZORVA_LIGHTING_AVX2
// Eight lanes where the processor has AVX2 (asked once, at run time). The same steps lane for lane as Lanes4's,
// and this file is compiled without contracting a product and a sum into one rounding, so the bits agree.
namespace Lanes8
{
using FFloats = __m256;
using FInts = __m256i;
constexpr int32 Lanes = 8;
#define LANES_TARGET __attribute__((target("avx2")))
LANES_TARGET inline FFloats Splat(float V) { return _mm256_set1_ps(V); }
LANES_TARGET inline FFloats Zero() { return _mm256_setzero_ps(); }
LANES_TARGET inline FFloats Load(const float* P) { return _mm256_loadu_ps(P); }
LANES_TARGET inline void Store(float* P, FFloats V) { _mm256_storeu_ps(P, V); }
LANES_TARGET inline FFloats Add(FFloats A, FFloats B) { return _mm256_add_ps(A, B); }
LANES_TARGET inline FFloats Sub(FFloats A, FFloats B) { return _mm256_sub_ps(A, B); }
LANES_TARGET inline FFloats Mul(FFloats A, FFloats B) { return _mm256_mul_ps(A, B); }
LANES_TARGET inline FFloats Max(FFloats A, FFloats B) { return _mm256_max_ps(A, B); }
LANES_TARGET inline FFloats Min(FFloats A, FFloats B) { return _mm256_min_ps(A, B); }
LANES_TARGET inline FFloats And(FFloats A, FFloats B) { return _mm256_and_ps(A, B); }
LANES_TARGET inline FFloats Or(FFloats A, FFloats B) { return _mm256_or_ps(A, B); }
LANES_TARGET inline FFloats AndNot(FFloats A, FFloats B) { return _mm256_andnot_ps(A, B); }
LANES_TARGET inline FFloats Greater(FFloats A, FFloats B) { return _mm256_cmp_ps(A, B, _CMP_GT_OS); }
LANES_TARGET inline FFloats Less(FFloats A, FFloats B) { return _mm256_cmp_ps(A, B, _CMP_LT_OS); }
LANES_TARGET inline FFloats RSqrtEstimate(FFloats X) { return _mm256_rsqrt_ps(X); }
LANES_TARGET inline FFloats RcpEstimate(FFloats X) { return _mm256_rcp_ps(X); }
LANES_TARGET inline FFloats Sqrt(FFloats X) { return _mm256_sqrt_ps(X); }
LANES_TARGET inline FFloats Negate(FFloats X) { return _mm256_xor_ps(X, _mm256_set1_ps(-0.0f)); }
LANES_TARGET inline FFloats Abs(FFloats X) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), X); }
LANES_TARGET inline FFloats Div(FFloats A, FFloats B) { return _mm256_div_ps(A, B); }
LANES_TARGET inline FFloats NotEqual(FFloats A, FFloats B) { return _mm256_cmp_ps(A, B, _CMP_NEQ_UQ); }
LANES_TARGET inline FFloats Select(FFloats Mask, FFloats A, FFloats B) { return _mm256_blendv_ps(B, A, Mask); }
LANES_TARGET inline FInts LaneIndices() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
LANES_TARGET inline bool AllTrue(FFloats Mask) { return _mm256_movemask_ps(Mask) == 0xFF; }
LANES_TARGET inline bool AllZeroBits(FFloats V)
{
	return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(V), _mm256_setzero_si256()))) == 0xFF;
}
LANES_TARGET inline FInts AsInts(FFloats V) { return _mm256_castps_si256(V); }
LANES_TARGET inline FFloats AsFloats(FInts V) { return _mm256_castsi256_ps(V); }
LANES_TARGET inline FFloats ToFloats(FInts V) { return _mm256_cvtepi32_ps(V); }
LANES_TARGET inline FInts Truncate(FFloats V) { return _mm256_cvttps_epi32(V); }
LANES_TARGET inline FInts ISplat(int32 V) { return _mm256_set1_epi32(V); }
LANES_TARGET inline FInts IAnd(FInts A, FInts B) { return _mm256_and_si256(A, B); }
LANES_TARGET inline FInts IOr(FInts A, FInts B) { return _mm256_or_si256(A, B); }
LANES_TARGET inline FInts IAdd(FInts A, FInts B) { return _mm256_add_epi32(A, B); }
LANES_TARGET inline FInts ISub(FInts A, FInts B) { return _mm256_sub_epi32(A, B); }
LANES_TARGET inline FInts ShiftRight23(FInts V) { return _mm256_srli_epi32(V, 23); }
LANES_TARGET inline FInts ShiftLeft23(FInts V) { return _mm256_slli_epi32(V, 23); }
#include "LightingLanes.inl"
#undef LANES_TARGET
} // namespace Lanes8

#endif

#if defined(__SSE2__)
// Runs one lane loop from the row's start, eight lanes wide where bWide, then four; returns the first pixel left
// for the scalar steps.
template <typename... TArgs>
int32 RunLanes(bool bWide, int32 (*Wide)(int32, TArgs...), int32 (*Narrow)(int32, TArgs...), std::type_identity_t<TArgs>... Args)
{
	const int32 First = bWide ? Wide(0, Args...) : 0;
	return Narrow(First, Args...);
}
#if ZORVA_LIGHTING_AVX2
#define LANE_WIDTHS(Loop) &Lanes8::Loop, &Lanes4::Loop
#else
#define LANE_WIDTHS(Loop) &Lanes4::Loop, &Lanes4::Loop
#endif
#endif



// World positions and view directions of a row from its device depths.
__attribute__((always_inline)) inline void ReconstructRowBody(int32 W, float PY, const float (&ToWorld)[4][4], const float* Eye, const float* __restrict DeviceZ, float* __restrict PX_,
	float* __restrict PY_, float* __restrict PZ_, float* __restrict VX, float* __restrict VY, float* __restrict VZ)
{
	float RowBase[4];
	for (int32 C = 0; C < 4; ++C) RowBase[C] = PY * ToWorld[1][C] + ToWorld[3][C];
	for (int32 X = 0; X < W; ++X)
	{
		const float PX = float(X) + 0.5f, Z = DeviceZ[X];
		const float Hx = RowBase[0] + PX * ToWorld[0][0] + Z * ToWorld[2][0], Hy = RowBase[1] + PX * ToWorld[0][1] + Z * ToWorld[2][1];
		const float Hz = RowBase[2] + PX * ToWorld[0][2] + Z * ToWorld[2][2], Hw = RowBase[3] + PX * ToWorld[0][3] + Z * ToWorld[2][3];
		const float InvHw = 1.0f / (Hw != 0.0f ? Hw : 1.0f);
		const float Px = Hx * InvHw, Py = Hy * InvHw, Pz = Hz * InvHw;
		const float Vx = Eye[0] - Px, Vy = Eye[1] - Py, Vz = Eye[2] - Pz;
		const float InvLength = 1.0f / std::sqrt(FMath::Max(Vx * Vx + Vy * Vy + Vz * Vz, 1e-12f));
		PX_[X] = Px; PY_[X] = Py; PZ_[X] = Pz;
		VX[X] = Vx * InvLength; VY[X] = Vy * InvLength; VZ[X] = Vz * InvLength;
	}
}
#if ZORVA_LIGHTING_AVX2
__attribute__((target("avx2"))) void ReconstructRowWide(int32 W, float PY, const float (&ToWorld)[4][4], const float* Eye, const float* DeviceZ, float* const* Out)
{
	ReconstructRowBody(W, PY, ToWorld, Eye, DeviceZ, Out[PosX], Out[PosY], Out[PosZ], Out[ViewX], Out[ViewY], Out[ViewZ]);
}
#endif
// Out: the row inputs, by ERowInput.
void ReconstructRow(int32 W, float PY, const float (&ToWorld)[4][4], const float* Eye, const float* DeviceZ, float* const* Out, bool bWide)
{
#if ZORVA_LIGHTING_AVX2
	if (bWide)
	{
		ReconstructRowWide(W, PY, ToWorld, Eye, DeviceZ, Out);
		return;
	}
#endif
	(void)bWide;
	ReconstructRowBody(W, PY, ToWorld, Eye, DeviceZ, Out[PosX], Out[PosY], Out[PosZ], Out[ViewX], Out[ViewY], Out[ViewZ]);
}

// One directional or point light's diffuse and specular over a row, added to Out (masked pixels add zero).
template <bool bPoint>
void AccumulateLight(const FShadingLight& Light, int32 W, const float* __restrict NX, const float* __restrict NY, const float* __restrict NZ,
	const float* const* Rows, float* __restrict OutR, float* __restrict OutG, float* __restrict OutB, bool bWide)
{
	const float* __restrict DR = Rows[DiffR];
	const float* __restrict DG = Rows[DiffG];
	const float* __restrict DB = Rows[DiffB];
	const float* __restrict SR = Rows[SpecR];
	const float* __restrict SG = Rows[SpecG];
	const float* __restrict SB = Rows[SpecB];
	const float* __restrict Pw = Rows[Power];
	const float* __restrict Nm = Rows[Norm];
	const float* __restrict PX = Rows[PosX];
	const float* __restrict PY = Rows[PosY];
	const float* __restrict PZ = Rows[PosZ];
	const float* __restrict VX = Rows[ViewX];
	const float* __restrict VY = Rows[ViewY];
	const float* __restrict VZ = Rows[ViewZ];
	const float* __restrict Mask = Rows[Lit];
	// The light's numbers in locals: the loop then reads nothing but its rows.
	const float LR = Light.Color[0], LG = Light.Color[1], LB = Light.Color[2];
	const float DirX = Light.ToLight[0], DirY = Light.ToLight[1], DirZ = Light.ToLight[2];
	const float LightX = Light.Position[0], LightY = Light.Position[1], LightZ = Light.Position[2];
	const float Radius = Light.Radius, InvRadius = Light.InvRadius, SpecularScale = Light.SpecularScale;
	int32 First = 0;
	(void)bWide;
#if defined(__SSE2__)
	// Eight or four pixels at a time; the scalar loop below takes the rest of the row.
	const bool bSkipUnlit = std::isfinite(SpecularScale) && (bPoint || (std::fabs(DirX) < 1e17f && std::fabs(DirY) < 1e17f && std::fabs(DirZ) < 1e17f));
	First = RunLanes(bWide, LANE_WIDTHS(AccumulateLightLanes<bPoint>), Light, FLightRow{W, NX, NY, NZ, Rows, OutR, OutG, OutB}, bSkipUnlit);
#endif
	for (int32 X = First; X < W; ++X)
	{
		float Lx = DirX, Ly = DirY, Lz = DirZ;
		float Attenuation = 1.0f;
		if constexpr (bPoint)
		{
			Lx = LightX - PX[X]; Ly = LightY - PY[X]; Lz = LightZ - PZ[X];
			const float Dist2 = Lx * Lx + Ly * Ly + Lz * Lz;
			const float Dist = std::sqrt(Dist2);
			const float InvDist = 1.0f / FMath::Max(Dist, 1e-6f);
			Lx *= InvDist; Ly *= InvDist; Lz *= InvDist;
			const float Fraction = Dist * InvRadius;
			const float Window = 1.0f - Fraction * Fraction;
			// Inverse square in metres, windowed to zero at the radius.
			const float Falloff = Window * Window / FMath::Max(Dist2 * 1e-4f, 0.01f);
			Attenuation = ((Dist < Radius) & (Dist > 0.0f)) ? Falloff : 0.0f;
		}
		const float NdotL = NX[X] * Lx + NY[X] * Ly + NZ[X] * Lz;
		const float Hx = Lx + VX[X], Hy = Ly + VY[X], Hz = Lz + VZ[X];
		const float InvH = 1.0f / std::sqrt(FMath::Max(Hx * Hx + Hy * Hy + Hz * Hz, 1e-12f));
		const float NdotH = FMath::Max(0.0f, (NX[X] * Hx + NY[X] * Hy + NZ[X] * Hz) * InvH);
		const float SpecularTerm = Nm[X] * LobePow(NdotH, Pw[X]) * SpecularScale;
		const float Scale = FMath::Max(NdotL, 0.0f) * Attenuation * Mask[X];
		OutR[X] += (DR[X] + SR[X] * SpecularTerm) * Scale * LR;
		OutG[X] += (DG[X] + SG[X] * SpecularTerm) * Scale * LG;
		OutB[X] += (DB[X] + SB[X] * SpecularTerm) * Scale * LB;
	}
}

// The height of the view ray through a pixel centre: from a nearer to a farther point of it (device depth 1 is the
// near plane, smaller is farther), which holds for perspective and orthographic views alike.
float RayHeight(const float (&ToWorld)[4][4], float PX, float PY)
{
	float P[2][3];
	for (int32 K = 0; K < 2; ++K)
	{
		const float D = K == 0 ? 1.0f : 0.5f;
		const float Hw = PX * ToWorld[0][3] + PY * ToWorld[1][3] + D * ToWorld[2][3] + ToWorld[3][3];
		const float InvHw = 1.0f / (Hw != 0.0f ? Hw : 1.0f);
		for (int32 C = 0; C < 3; ++C) P[K][C] = (PX * ToWorld[0][C] + PY * ToWorld[1][C] + D * ToWorld[2][C] + ToWorld[3][C]) * InvHw;
	}
	const float Dx = P[1][0] - P[0][0], Dy = P[1][1] - P[0][1], Dz = P[1][2] - P[0][2];
	const float Length = std::sqrt(Dx * Dx + Dy * Dy + Dz * Dz);
	return Length > 0.0f ? Dz / Length : 0.0f;
}

// The sky behind a row on every pixel of it (the surface pass then overwrites the drawn ones), in lanes where
// the row has room; the same bits as RayHeight and FSkyDome::At per pixel.
void BackgroundSkyRow(const FSkyDome& Dome, const float (&ToWorld)[4][4], float PY, const FLightRow& Row, bool bWide)
{
	int32 First = 0;
	(void)bWide;
#if defined(__SSE2__)
	First = RunLanes(bWide, LANE_WIDTHS(BackgroundSkyLanes), Dome, ToWorld, PY, Row);
#endif
	for (int32 X = First; X < Row.Width; ++X) Dome.At(RayHeight(ToWorld, float(X) + 0.5f, PY), Row.OutR[X], Row.OutG[X], Row.OutB[X]);
}

// A sky light over a row. Diffuse takes the hemisphere around the normal; the specular colour (a metal's own colour)
// takes the dome where the view reflects off the surface, spread towards that hemisphere as it roughens. Plain
// float steps, each rounded on its own: the lanes take the same steps, so any width gives the same bits.
void SkyLightRow(const FShadingLight& Light, const FLightRow& Row, bool bSpecular, bool bWide)
{
	const FSkyDome Dome(Light);
	const float SpecularOn = bSpecular ? 1.0f : 0.0f;
	int32 First = 0;
	(void)bWide;
#if defined(__SSE2__)
	First = RunLanes(bWide, LANE_WIDTHS(SkyLightLanes), Light, Dome, Row, SpecularOn);
#endif
	const int32 W = Row.Width;
	const float* const* S = Row.Rows;
	const float* __restrict NX = Row.NX;
	const float* __restrict NY = Row.NY;
	const float* __restrict NZ = Row.NZ;
	const float* __restrict VX = S[ViewX];
	const float* __restrict VY = S[ViewY];
	const float* __restrict VZ = S[ViewZ];
	const float* __restrict LitMask = S[Lit];
	const float* __restrict DR = S[DiffR];
	const float* __restrict DG = S[DiffG];
	const float* __restrict DB = S[DiffB];
	const float* __restrict SR = S[SpecR];
	const float* __restrict SG = S[SpecG];
	const float* __restrict SB = S[SpecB];
	const float* __restrict Bl = S[Blur];
	float* __restrict OutR = Row.OutR;
	float* __restrict OutG = Row.OutG;
	float* __restrict OutB = Row.OutB;
	const float LR = Light.Color[0], LG = Light.Color[1], LB = Light.Color[2];
	const float Lower0 = Light.Lower[0], Lower1 = Light.Lower[1], Lower2 = Light.Lower[2];
	for (int32 X = First; X < W; ++X)
	{
		const float Up = NZ[X] * 0.5f + 0.5f, Mask = LitMask[X];
		const float HemiR = (Lower0 + (LR - Lower0) * Up) * Mask;
		const float HemiG = (Lower1 + (LG - Lower1) * Up) * Mask;
		const float HemiB = (Lower2 + (LB - Lower2) * Up) * Mask;
		float R = OutR[X] + DR[X] * HemiR;
		float G = OutG[X] + DG[X] * HemiG;
		float B = OutB[X] + DB[X] * HemiB;
		const float NdotV = NX[X] * VX[X] + NY[X] * VY[X] + NZ[X] * VZ[X];
		float MirrorR, MirrorG, MirrorB;
		Dome.At(FMath::Clamp(2.0f * NdotV * NZ[X] - VZ[X], -1.0f, 1.0f), MirrorR, MirrorG, MirrorB);
		const float Spread = Bl[X];
		OutR[X] = R + SpecularOn * SR[X] * (MirrorR + (HemiR - MirrorR) * Spread);
		OutG[X] = G + SpecularOn * SG[X] * (MirrorG + (HemiG - MirrorG) * Spread);
		OutB[X] = B + SpecularOn * SB[X] * (MirrorB + (HemiB - MirrorB) * Spread);
	}
}
} // namespace

void SceneStages::RenderSceneColor(const FGBuffer& G, const FSceneInterface& Scene, const FSceneViewFamily& Family, const FSceneView& View, FColorPlanes& Out,
	RenderParallel::FRows Rows)
{
	const FEngineShowFlags& Flags = Family.EngineShowFlags;
	const int32 W = G.Width, H = G.Height;
	const bool bLit = Family.ViewMode != VMI_Unlit && Family.ViewMode != VMI_VisualizeBuffer && Flags.Lighting;
	const bool bVisualize = Family.ViewMode == VMI_VisualizeBuffer;
	TArray<FShadingLight> Lights;
	for (const FLightSceneProxy* Light : Scene.GetLights_RenderThread())
	{
		if (Light->Kind == ELightKind::Directional && !Flags.DirectionalLights) continue;
		if (Light->Kind == ELightKind::Point && !Flags.PointLights) continue;
		if (Light->Kind == ELightKind::Sky && !Flags.SkyLighting) continue;
		FShadingLight L;
		L.Kind = Light->Kind;
		const float Color[3] = {Light->Color.R, Light->Color.G, Light->Color.B}, Lower[3] = {Light->LowerColor.R, Light->LowerColor.G, Light->LowerColor.B};
		const FVector& Position = Light->Position;
		const FVector ToLight = -Light->Direction;
		for (int32 K = 0; K < 3; ++K)
		{
			L.Color[K] = Color[K];
			L.Lower[K] = Lower[K];
		}
		L.Position[0] = float(Position.X); L.Position[1] = float(Position.Y); L.Position[2] = float(Position.Z);
		L.ToLight[0] = float(ToLight.X); L.ToLight[1] = float(ToLight.Y); L.ToLight[2] = float(ToLight.Z);
		L.Radius = Light->Radius;
		L.InvRadius = Light->Radius > 0 ? 1.0f / Light->Radius : 0.0f;
		L.SpecularScale = Light->SpecularScale;
		Lights.Add(L);
	}
	const bool bSpecular = Flags.Specular;
#if ZORVA_LIGHTING_AVX2
	const bool bWide = FPlatformMisc::HasAVX2InstructionSet();
#else
	const bool bWide = false;
#endif
	const bool bDiffuse = Flags.Diffuse;
	const FVector EyeD = View.ViewMatrices.GetViewOrigin();
	const float Eye[3] = {float(EyeD.X), float(EyeD.Y), float(EyeD.Z)};
	const float Background[3] = {View.BackgroundColor.R, View.BackgroundColor.G, View.BackgroundColor.B};
	// Without a name the visualisation shows an overview: base colour, normal, metallic / roughness, specular, depth.
	static const EBuffer Overview[6] = {EBuffer::BaseColor, EBuffer::WorldNormal, EBuffer::Metallic, EBuffer::Roughness, EBuffer::Specular, EBuffer::SceneDepth};
	const bool bOverview = bVisualize && View.CurrentBufferVisualizationMode.IsNone();
	const EBuffer Shown = bVisualize && !bOverview ? FindBuffer(View.CurrentBufferVisualizationMode) : EBuffer::None;
	// World positions from device depth, a row at a time: (x, y, z, 1) * ScreenToWorld in floats.
	float ToWorld[4][4];
	for (int32 R = 0; R < 4; ++R)
		for (int32 C = 0; C < 4; ++C) ToWorld[R][C] = float(G.ScreenToWorld.M[R][C]);
	// A lit view under a sky light sees that sky where nothing is drawn.
	const FShadingLight* SkyLight = nullptr;
	for (const FShadingLight& Light : Lights)
	{
		if (Light.Kind == ELightKind::Sky && !SkyLight && bLit) SkyLight = &Light;
	}
	const TOptional<FSkyDome> BackgroundSky = SkyLight ? TOptional<FSkyDome>(FSkyDome(*SkyLight)) : TOptional<FSkyDome>();
	Rows.ForEach(H, [&](int32 Y) {
		const int32 Row = Y * W;
		float *OutR = Out.R.GetData() + Row, *OutG = Out.G.GetData() + Row, *OutB = Out.B.GetData() + Row, *OutA = Out.A.GetData() + Row;
		const int32* Ids = G.TriangleId.GetData() + Row;
		if (bVisualize)
		{
			for (int32 X = 0; X < W; ++X)
			{
				const int32 I = Row + X;
				float C[3] = {0, 0, 0};
				if (bOverview)
				{
					// 3 x 2 cells, each showing the whole view scaled down with its shape kept, centred between
					// black bars where the cell's shape differs from the view's.
					const int32 TX = X >= 2 * W / 3 ? 2 : X >= W / 3 ? 1 : 0, TY = Y >= H / 2 ? 1 : 0;
					const int32 CellX = TX * W / 3, CellY = TY * H / 2;
					const float CellW = float((TX + 1) * W / 3 - CellX), CellH = float((TY + 1) * H / 2 - CellY);
					const float Scale = FMath::Min(CellW / float(W), CellH / float(H));
					const float U = (float(X - CellX) + 0.5f - (CellW - float(W) * Scale) * 0.5f) / Scale;
					const float V = (float(Y - CellY) + 0.5f - (CellH - float(H) * Scale) * 0.5f) / Scale;
					if (U >= 0.0f && V >= 0.0f && U < float(W) && V < float(H))
					{
						VisualizeBufferAt(G, FMath::Min(H - 1, int32(V)) * W + FMath::Min(W - 1, int32(U)), Overview[TY * 3 + TX], C);
					}
				}
				else if (!VisualizeBufferAt(G, I, Shown, C))
				{
					C[0] = G.BaseR[I]; C[1] = G.BaseG[I]; C[2] = G.BaseB[I];
				}
				OutR[X] = C[0]; OutG[X] = C[1]; OutB[X] = C[2]; OutA[X] = 1.0f;
			}
			return;
		}

		// The row's surface inputs from its materials; unlit pixels (background, unlit materials, no lighting) are
		// final here and masked out of the light loops below.
		thread_local TArray<float> Scratch;
		Scratch.SetNumUninitialized(W * NumRowInputs);
		float* S[NumRowInputs];
		for (int32 K = 0; K < NumRowInputs; ++K) S[K] = Scratch.GetData() + K * W;
		const FMaterialRenderData* InputsOf = nullptr;
		float Inputs[Blur + 1] = {};
		if (BackgroundSky)
		{
			bool bAnyBackground = false;
			for (int32 X = 0; X < W; ++X) bAnyBackground |= Ids[X] < 0;
			if (bAnyBackground) BackgroundSkyRow(*BackgroundSky, ToWorld, float(Y) + 0.5f, FLightRow{W, nullptr, nullptr, nullptr, S, OutR, OutG, OutB}, bWide);
		}
		for (int32 X = 0; X < W; ++X)
		{
			// Masked pixels keep finite inputs, so their zero weight never meets a NaN.
			auto Mask = [&] {
				for (int32 K = DiffR; K <= Blur; ++K) S[K][X] = 0.0f;
				S[Power][X] = 1.0f;
				S[Lit][X] = 0.0f;
			};
			const int32 Id = Ids[X];
			if (Id < 0)
			{
				// Under a sky light the row's sky is already there.
				if (!BackgroundSky) { OutR[X] = Background[0]; OutG[X] = Background[1]; OutB[X] = Background[2]; }
				Mask();
				continue;
			}
			const FMaterialRenderData& M = *G.TriangleMaterial[Id];
			OutR[X] = M.EmissiveColor.R; OutG[X] = M.EmissiveColor.G; OutB[X] = M.EmissiveColor.B;
			if (!bLit || M.bUnlit)
			{
				OutR[X] += M.BaseColor.R; OutG[X] += M.BaseColor.G; OutB[X] += M.BaseColor.B;
				Mask();
				continue;
			}
			// Neighbours mostly share a material: its inputs are worked out once for the run of pixels.
			if (&M != InputsOf)
			{
				InputsOf = &M;
				const float Metal = M.Metallic, Rough = FMath::Clamp(M.Roughness, 0.04f, 1.0f);
				const float Base[3] = {M.BaseColor.R, M.BaseColor.G, M.BaseColor.B};
				for (int32 K = 0; K < 3; ++K)
				{
					Inputs[DiffR + K] = bDiffuse ? Base[K] * (1.0f - Metal) : 0.0f;
					Inputs[SpecR + K] = 0.08f * M.Specular * (1.0f - Metal) + Base[K] * Metal;
				}
				const float Rough2 = Rough * Rough;
				const float P = FMath::Clamp(2.0f / (Rough2 * Rough2) - 2.0f, 1.0f, 4096.0f);
				Inputs[Power] = P;
				Inputs[Norm] = bSpecular ? (P + 8.0f) * 0.125f * InvPi : 0.0f;
				Inputs[Blur] = Rough2;
			}
			for (int32 K = DiffR; K <= Blur; ++K) S[K][X] = Inputs[K];
			S[Lit][X] = 1.0f;
		}
		const float* DeviceZ = G.DeviceZ.GetData() + Row;
		const float *NX = G.NormalX.GetData() + Row, *NY = G.NormalY.GetData() + Row, *NZ = G.NormalZ.GetData() + Row;
		ReconstructRow(W, float(Y) + 0.5f, ToWorld, Eye, DeviceZ, S, bWide);
		const FLightRow LightRow{W, NX, NY, NZ, S, OutR, OutG, OutB};
		for (const FShadingLight& Light : Lights)
		{
			if (Light.Kind == ELightKind::Sky)
			{
				SkyLightRow(Light, LightRow, bSpecular, bWide);
				continue;
			}
			if (Light.Kind == ELightKind::Point) AccumulateLight<true>(Light, W, NX, NY, NZ, S, OutR, OutG, OutB, bWide);
			else AccumulateLight<false>(Light, W, NX, NY, NZ, S, OutR, OutG, OutB, bWide);
		}
		for (int32 X = 0; X < W; ++X) OutA[X] = 1.0f;
	});
}
