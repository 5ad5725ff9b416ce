#include "LightSceneProxy.h"
#include "Materials/MaterialRenderProxy.h"
#include "RenderParallel.h"
#include "SceneInterface.h"
#include "SceneRenderStages.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float InvPi = 0.31830988618f;

// The buffers a visualisation can show.
enum class EBuffer : uint8 { None, BaseColor, WorldNormal, Metallic, Roughness, Specular, SceneDepth, CustomDepth, CustomStencil };

EBuffer FindBuffer(const FName& Name)
{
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
	switch (Buffer)
	{
	case EBuffer::BaseColor: Out[0] = G.BaseR[I]; Out[1] = G.BaseG[I]; Out[2] = G.BaseB[I]; return true;
	case EBuffer::WorldNormal: Out[0] = G.NormalX[I] * 0.5f + 0.5f; Out[1] = G.NormalY[I] * 0.5f + 0.5f; Out[2] = G.NormalZ[I] * 0.5f + 0.5f; return true;
	case EBuffer::Metallic: Out[0] = Out[1] = Out[2] = G.Metallic[I]; return true;
	case EBuffer::Roughness: Out[0] = Out[1] = Out[2] = G.Roughness[I]; return true;
	case EBuffer::Specular: Out[0] = Out[1] = Out[2] = G.Specular[I]; return true;
	case EBuffer::SceneDepth: Out[0] = Out[1] = Out[2] = FMath::Min(1.0f, G.ViewZ[I] / 10000.0f); return true;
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

#if defined(__SSE2__)
// 1 / sqrt(X) and 1 / X from the estimate instructions with one Newton step (about 23 bits).
inline __m128 InvSqrt4(__m128 X)
{
	const __m128 E = _mm_rsqrt_ps(X);
	return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), E), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(X, E), E)));
}
inline __m128 Reciprocal4(__m128 X)
{
	const __m128 E = _mm_rcp_ps(X);
	return _mm_mul_ps(E, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(X, E)));
}

// LobePow on four lanes, the same steps as the scalar form.
inline __m128 LobePow4(__m128 X, __m128 Y)
{
	const __m128 Safe = _mm_max_ps(X, _mm_set1_ps(1e-30f));
	const __m128i Bits = _mm_castps_si128(Safe);
	__m128 M = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(Bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
	const __m128 High = _mm_cmpgt_ps(M, _mm_set1_ps(1.41421356f));
	M = _mm_mul_ps(M, _mm_or_ps(_mm_and_ps(High, _mm_set1_ps(0.5f)), _mm_andnot_ps(High, _mm_set1_ps(1.0f))));
	const __m128 Exponent = _mm_add_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(Bits, 23), _mm_set1_epi32(127))), _mm_and_ps(High, _mm_set1_ps(1.0f)));
	const __m128 One = _mm_set1_ps(1.0f);
	const __m128 T = _mm_mul_ps(_mm_sub_ps(M, One), Reciprocal4(_mm_add_ps(M, One))), T2 = _mm_mul_ps(T, T);
	__m128 Series = _mm_add_ps(_mm_set1_ps(0.5770780164f), _mm_mul_ps(T2, _mm_set1_ps(0.4121985831f)));
	Series = _mm_add_ps(_mm_set1_ps(0.9617966939f), _mm_mul_ps(T2, Series));
	Series = _mm_add_ps(_mm_set1_ps(2.8853900818f), _mm_mul_ps(T2, Series));
	const __m128 Raw = _mm_mul_ps(_mm_add_ps(Exponent, _mm_mul_ps(T, Series)), Y);
	const __m128 E = _mm_min_ps(_mm_max_ps(Raw, _mm_set1_ps(-24.0f)), _mm_setzero_ps());
	const __m128i Truncated = _mm_cvttps_epi32(E);
	// Truncation rounds negatives up: one less where it did (the mask is -1).
	const __m128i Whole = _mm_add_epi32(Truncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(Truncated), E)));
	const __m128 F = _mm_sub_ps(E, _mm_cvtepi32_ps(Whole));
	__m128 P = _mm_add_ps(_mm_set1_ps(0.0013333558f), _mm_mul_ps(F, _mm_set1_ps(0.0001540353f)));
	P = _mm_add_ps(_mm_set1_ps(0.0096181291f), _mm_mul_ps(F, P));
	P = _mm_add_ps(_mm_set1_ps(0.0555041087f), _mm_mul_ps(F, P));
	P = _mm_add_ps(_mm_set1_ps(0.2402265070f), _mm_mul_ps(F, P));
	P = _mm_add_ps(_mm_set1_ps(0.6931471806f), _mm_mul_ps(F, P));
	P = _mm_add_ps(One, _mm_mul_ps(F, P));
	const __m128 Scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(Whole, _mm_set1_epi32(127)), 23));
	const __m128 Valid = _mm_and_ps(_mm_cmpgt_ps(X, _mm_setzero_ps()), _mm_cmpgt_ps(Raw, _mm_set1_ps(-24.0f)));
	return _mm_and_ps(Valid, _mm_mul_ps(P, Scale));
}
#endif

// A light as the shading loop reads it: floats, the kind resolved.
struct FShadingLight
{
	ELightKind Kind;
	float Color[3], Lower[3];
	float Position[3], ToLight[3];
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

// World positions and view directions of a row from its device depths.
void ReconstructRow(int32 W, float PY, const float (&ToWorld)[4][4], const float* Eye, const float* __restrict DeviceZ, float* __restrict PX_,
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

// One directional or point light's diffuse and specular over a row, added to Out (masked pixels add zero).
template <bool bPoint>
void AccumulateLight(const FShadingLight& Light, int32 W, const float* __restrict NX, const float* __restrict NY, const float* __restrict NZ,
	const float* const* Rows, float* __restrict OutR, float* __restrict OutG, float* __restrict OutB)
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
#if defined(__SSE2__)
	// Four pixels at a time; the scalar loop below takes the rest of the row.
	{
		auto Set = [](float V) { return _mm_set1_ps(V); };
		const __m128 Zero = _mm_setzero_ps();
		for (; First + 4 <= W; First += 4)
		{
			const int32 X = First;
			__m128 Lx = Set(DirX), Ly = Set(DirY), Lz = Set(DirZ);
			__m128 Attenuation = Set(1.0f);
			if constexpr (bPoint)
			{
				Lx = _mm_sub_ps(Set(LightX), _mm_loadu_ps(PX + X));
				Ly = _mm_sub_ps(Set(LightY), _mm_loadu_ps(PY + X));
				Lz = _mm_sub_ps(Set(LightZ), _mm_loadu_ps(PZ + X));
				const __m128 Dist2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lx, Lx), _mm_mul_ps(Ly, Ly)), _mm_mul_ps(Lz, Lz));
				const __m128 InvDist = InvSqrt4(_mm_max_ps(Dist2, Set(1e-12f)));
				const __m128 Dist = _mm_mul_ps(Dist2, InvDist);
				Lx = _mm_mul_ps(Lx, InvDist); Ly = _mm_mul_ps(Ly, InvDist); Lz = _mm_mul_ps(Lz, InvDist);
				const __m128 Fraction = _mm_mul_ps(Dist, Set(InvRadius));
				const __m128 Window = _mm_sub_ps(Set(1.0f), _mm_mul_ps(Fraction, Fraction));
				const __m128 Falloff = _mm_mul_ps(_mm_mul_ps(Window, Window), Reciprocal4(_mm_max_ps(_mm_mul_ps(Dist2, Set(1e-4f)), Set(0.01f))));
				Attenuation = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(Dist, Set(Radius)), _mm_cmpgt_ps(Dist, Zero)), Falloff);
			}
			const __m128 Nx = _mm_loadu_ps(NX + X), Ny = _mm_loadu_ps(NY + X), Nz = _mm_loadu_ps(NZ + X);
			const __m128 NdotL = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, Lx), _mm_mul_ps(Ny, Ly)), _mm_mul_ps(Nz, Lz));
			const __m128 Hx = _mm_add_ps(Lx, _mm_loadu_ps(VX + X)), Hy = _mm_add_ps(Ly, _mm_loadu_ps(VY + X)), Hz = _mm_add_ps(Lz, _mm_loadu_ps(VZ + X));
			const __m128 HLength2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Hx, Hx), _mm_mul_ps(Hy, Hy)), _mm_mul_ps(Hz, Hz));
			const __m128 InvH = InvSqrt4(_mm_max_ps(HLength2, Set(1e-12f)));
			const __m128 NdotH = _mm_max_ps(Zero, _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, Hx), _mm_mul_ps(Ny, Hy)), _mm_mul_ps(Nz, Hz)), InvH));
			const __m128 SpecularTerm = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(Nm + X), LobePow4(NdotH, _mm_loadu_ps(Pw + X))), Set(SpecularScale));
			const __m128 Scale = _mm_mul_ps(_mm_mul_ps(_mm_max_ps(NdotL, Zero), Attenuation), _mm_loadu_ps(Mask + X));
			const __m128 SR4 = _mm_add_ps(_mm_loadu_ps(DR + X), _mm_mul_ps(_mm_loadu_ps(SR + X), SpecularTerm));
			const __m128 SG4 = _mm_add_ps(_mm_loadu_ps(DG + X), _mm_mul_ps(_mm_loadu_ps(SG + X), SpecularTerm));
			const __m128 SB4 = _mm_add_ps(_mm_loadu_ps(DB + X), _mm_mul_ps(_mm_loadu_ps(SB + X), SpecularTerm));
			_mm_storeu_ps(OutR + X, _mm_add_ps(_mm_loadu_ps(OutR + X), _mm_mul_ps(_mm_mul_ps(SR4, Scale), Set(LR))));
			_mm_storeu_ps(OutG + X, _mm_add_ps(_mm_loadu_ps(OutG + X), _mm_mul_ps(_mm_mul_ps(SG4, Scale), Set(LG))));
			_mm_storeu_ps(OutB + X, _mm_add_ps(_mm_loadu_ps(OutB + X), _mm_mul_ps(_mm_mul_ps(SB4, Scale), Set(LB))));
		}
	}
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
	// The height of the view ray through a pixel centre: from a nearer to a farther point of it (device depth
	// 1 is the near plane, smaller is farther), which holds for perspective and orthographic views alike.
	auto RayHeight = [&](float PX, float PY) {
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
	};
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
				if (BackgroundSky) BackgroundSky->At(RayHeight(float(X) + 0.5f, float(Y) + 0.5f), OutR[X], OutG[X], OutB[X]);
				else { OutR[X] = Background[0]; OutG[X] = Background[1]; OutB[X] = Background[2]; }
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
			S[Lit][X] = 1.0f;
			const float Metal = M.Metallic, Rough = FMath::Clamp(M.Roughness, 0.04f, 1.0f);
			const float Base[3] = {M.BaseColor.R, M.BaseColor.G, M.BaseColor.B};
			for (int32 K = 0; K < 3; ++K)
			{
				S[DiffR + K][X] = bDiffuse ? Base[K] * (1.0f - Metal) : 0.0f;
				S[SpecR + K][X] = 0.08f * M.Specular * (1.0f - Metal) + Base[K] * Metal;
			}
			const float Rough2 = Rough * Rough;
			const float P = FMath::Clamp(2.0f / (Rough2 * Rough2) - 2.0f, 1.0f, 4096.0f);
			S[Power][X] = P;
			S[Norm][X] = bSpecular ? (P + 8.0f) * 0.125f * InvPi : 0.0f;
			S[Blur][X] = Rough2;
		}
		const float* DeviceZ = G.DeviceZ.GetData() + Row;
		const float *NX = G.NormalX.GetData() + Row, *NY = G.NormalY.GetData() + Row, *NZ = G.NormalZ.GetData() + Row;
		ReconstructRow(W, float(Y) + 0.5f, ToWorld, Eye, DeviceZ, S[PosX], S[PosY], S[PosZ], S[ViewX], S[ViewY], S[ViewZ]);
		for (const FShadingLight& Light : Lights)
		{
			const float LR = Light.Color[0], LG = Light.Color[1], LB = Light.Color[2];
			if (Light.Kind == ELightKind::Sky)
			{
				// Diffuse takes the hemisphere around the normal; the specular colour (a metal's own colour) takes
				// the dome where the view reflects off the surface, spread towards that hemisphere as it roughens.
				const FSkyDome Dome(Light);
				const float* __restrict VX = S[ViewX];
				const float* __restrict VY = S[ViewY];
				const float* __restrict VZ = S[ViewZ];
				const float SpecularOn = bSpecular ? 1.0f : 0.0f;
				for (int32 X = 0; X < W; ++X)
				{
					const float Up = NZ[X] * 0.5f + 0.5f, Mask = S[Lit][X];
					const float HemiR = (Light.Lower[0] + (LR - Light.Lower[0]) * Up) * Mask;
					const float HemiG = (Light.Lower[1] + (LG - Light.Lower[1]) * Up) * Mask;
					const float HemiB = (Light.Lower[2] + (LB - Light.Lower[2]) * Up) * Mask;
					OutR[X] += S[DiffR][X] * HemiR;
					OutG[X] += S[DiffG][X] * HemiG;
					OutB[X] += S[DiffB][X] * HemiB;
					const float NdotV = NX[X] * VX[X] + NY[X] * VY[X] + NZ[X] * VZ[X];
					float MirrorR, MirrorG, MirrorB;
					Dome.At(FMath::Clamp(2.0f * NdotV * NZ[X] - VZ[X], -1.0f, 1.0f), MirrorR, MirrorG, MirrorB);
					const float Spread = S[Blur][X];
					OutR[X] += SpecularOn * S[SpecR][X] * (MirrorR + (HemiR - MirrorR) * Spread);
					OutG[X] += SpecularOn * S[SpecG][X] * (MirrorG + (HemiG - MirrorG) * Spread);
					OutB[X] += SpecularOn * S[SpecB][X] * (MirrorB + (HemiB - MirrorB) * Spread);
				}
				continue;
			}
			if (Light.Kind == ELightKind::Point) AccumulateLight<true>(Light, W, NX, NY, NZ, S, OutR, OutG, OutB);
			else AccumulateLight<false>(Light, W, NX, NY, NZ, S, OutR, OutG, OutB);
		}
		for (int32 X = 0; X < W; ++X) OutA[X] = 1.0f;
	});
}
