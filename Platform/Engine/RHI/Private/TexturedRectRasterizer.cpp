// Sampling works from per-column and per-row tap tables built once per draw. Point sampling and the exact
// conversions (same-format copies, 8-bit and half-float texels through the sRGB curve, to 8 bits or to half
// floats) go through byte and half tables; bilinear sampling filters in single precision, four channels at a
// time, and quantises an 8-bit target through the half-float sRGB table (within 0.03 of an 8-bit step of the
// curve) or rounds a half-float target as the general path does. Custom shaders take the general path, one texel
// at a time.
#include "TexturedRectRasterizer.h"

#include "HAL/PlatformMisc.h"
#include "RHICommandList.h"
#include "RHIDrawWorkers.h"

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZORVA_RHI_SIMD 1
#else
#define ZORVA_RHI_SIMD 0
#endif

namespace
{
uint8 UnitToByte(float V)
{
	const float C = V < 0.f ? 0.f : (V > 1.f ? 1.f : V);
	return uint8(std::floor(C * 255.f + 0.5f));
}

struct FColourTables
{
	uint8 HalfToSRGB[65536];
	uint8 HalfToUnorm[65536];
	uint8 ByteToSRGB[256];
	uint8 ByteIdentity[256];
	// Into half-float targets, as the general path writes the shaded colour.
	uint16 HalfToSRGBHalf[65536];
	uint16 ByteToHalf[256];
	uint16 ByteToSRGBHalf[256];
	FColourTables()
	{
		for (int32 Bits = 0; Bits < 65536; ++Bits)
		{
			const float V = FFloat16::ToFloat(uint16(Bits));
			const float Curve = LinearToSRGB(V);
			HalfToSRGB[Bits] = UnitToByte(Curve);
			HalfToUnorm[Bits] = std::isnan(V) ? 0 : UnitToByte(V);
			HalfToSRGBHalf[Bits] = FFloat16::FromFloat(Curve);
		}
		for (int32 V = 0; V < 256; ++V)
		{
			ByteToSRGB[V] = UnitToByte(LinearToSRGB(V / 255.f));
			ByteIdentity[V] = uint8(V);
			ByteToHalf[V] = FFloat16::FromFloat(V / 255.f);
			ByteToSRGBHalf[V] = FFloat16::FromFloat(LinearToSRGB(V / 255.f));
		}
	}
};
const FColourTables& ColourTables()
{
	static const FColourTables Tables;
	return Tables;
}

// One filter tap pair along an axis: texels T0 and T1 (clamped to the texture) and the weight of T1.
struct FTap
{
	int32 T0 = 0;
	int32 T1 = 0;
	float W = 0.f;
};

int32 ClampTexel(int32 T, int32 Size) { return T < 0 ? 0 : (T >= Size ? Size - 1 : T); }

FTap PointTap(float Coord, int32 Size)
{
	const int32 T = ClampTexel(int32(std::floor(double(Coord) * Size)), Size);
	return FTap{T, T, 0.f};
}

// A tap within 1/4096 of a texel centre (the rounding of single-precision UVs) samples that texel alone: the
// result moves by less than a tenth of an 8-bit step, and a not-a-number neighbour stays out.
FTap BilinearTap(float Coord, int32 Size)
{
	constexpr double Snap = 1.0 / 4096.0;
	const double F = double(Coord) * Size - 0.5;
	int32 T = int32(std::floor(F));
	double W = F - T;
	if (W > 1.0 - Snap)
	{
		++T;
		W = 0.0;
	}
	else if (W < Snap)
	{
		W = 0.0;
	}
	return FTap{ClampTexel(T, Size), ClampTexel(W == 0.0 ? T : T + 1, Size), float(W)};
}

// Byte offsets of red, green, blue and alpha within an 8-bit texel.
struct FByteOrder
{
	int32 R, G, B, A;
};
FByteOrder ByteOrderOf(EPixelFormat Format)
{
	return Format == PF_B8G8R8A8 ? FByteOrder{2, 1, 0, 3} : FByteOrder{0, 1, 2, 3};
}
bool IsByteFormat(EPixelFormat Format) { return Format == PF_B8G8R8A8 || Format == PF_R8G8B8A8; }

struct FDraw
{
	const FRHITexture& Source;
	FRHITexture& Target;
	const FRHIPixelShader& Shader;
	EPixelFormat SF, DF;
	int32 SB, DB;
	int32 X0, Count;
	int32 Y0;
	std::vector<FTap> Columns;
	std::vector<FTap> Rows;

	const uint8* SourceRow(int32 TY) const { return Source.GetData() + int64(TY) * Source.GetSizeXY().X * SB; }
	uint8* TargetRow(int32 PY) { return Target.GetData() + (int64(PY) * Target.GetSizeXY().X + X0) * DB; }
};

// ---- Point sampling -------------------------------------------------------------------------------------------

// One row of texels converted into a half-float target; Src is the source row, Dst the row's first covered pixel.
void PointRowToHalf(const FDraw& D, bool bSRGB, const uint8* Src, uint8* Dst)
{
	const FColourTables& Tables = ColourTables();
	uint16* T = reinterpret_cast<uint16*>(Dst);
	if (D.SF == PF_FloatRGBA)
	{
		// Only the sRGB curve brings a half-float source here; alpha passes unchanged.
		const uint16* S = reinterpret_cast<const uint16*>(Src);
		for (int32 I = 0; I < D.Count; ++I, T += 4)
		{
			const uint16* H = S + int64(D.Columns[I].T0) * 4;
			T[0] = Tables.HalfToSRGBHalf[H[0]];
			T[1] = Tables.HalfToSRGBHalf[H[1]];
			T[2] = Tables.HalfToSRGBHalf[H[2]];
			T[3] = H[3];
		}
		return;
	}
	const uint16* Colour = bSRGB ? Tables.ByteToSRGBHalf : Tables.ByteToHalf;
	const FByteOrder In = ByteOrderOf(D.SF);
	for (int32 I = 0; I < D.Count; ++I, T += 4)
	{
		const uint8* S = Src + int64(D.Columns[I].T0) * 4;
		T[0] = Colour[S[In.R]];
		T[1] = Colour[S[In.G]];
		T[2] = Colour[S[In.B]];
		T[3] = Tables.ByteToHalf[S[In.A]];
	}
}

void PointRows(FDraw& D, int32 Begin, int32 End)
{
	const FColourTables& Tables = ColourTables();
	const bool bSRGB = D.Shader.Kind == FRHIPixelShader::EKind::LinearToSRGB;
	const FByteOrder Out = ByteOrderOf(D.DF);
	bool bContiguous = true;
	for (int32 I = 1; I < D.Count && bContiguous; ++I) bContiguous = D.Columns[I].T0 == D.Columns[I - 1].T0 + 1;
	const bool bPlainCopy = !bSRGB && D.SF == D.DF;

	for (int32 Row = Begin; Row < End; ++Row)
	{
		const uint8* Src = D.SourceRow(D.Rows[Row].T0);
		uint8* Dst = D.TargetRow(D.Y0 + Row);
		if (bPlainCopy)
		{
			if (bContiguous)
			{
				std::memcpy(Dst, Src + int64(D.Columns[0].T0) * D.SB, size_t(D.Count) * D.SB);
			}
			else if (D.SB == 8)
			{
				const uint64* S = reinterpret_cast<const uint64*>(Src);
				uint64* T = reinterpret_cast<uint64*>(Dst);
				for (int32 I = 0; I < D.Count; ++I) T[I] = S[D.Columns[I].T0];
			}
			else
			{
				const uint32* S = reinterpret_cast<const uint32*>(Src);
				uint32* T = reinterpret_cast<uint32*>(Dst);
				for (int32 I = 0; I < D.Count; ++I) T[I] = S[D.Columns[I].T0];
			}
			continue;
		}
		if (D.DF == PF_FloatRGBA)
		{
			PointRowToHalf(D, bSRGB, Src, Dst);
			continue;
		}
		if (D.SF == PF_FloatRGBA)
		{
			// Each texel assembled in a register and stored once: four byte stores a texel are what held this loop.
			const uint8* Colour = bSRGB ? Tables.HalfToSRGB : Tables.HalfToUnorm;
			const uint16* S = reinterpret_cast<const uint16*>(Src);
			const uint32 ShiftR = 8 * Out.R, ShiftG = 8 * Out.G, ShiftB = 8 * Out.B, ShiftA = 8 * Out.A;
			for (int32 I = 0; I < D.Count; ++I)
			{
				const uint16* H = S + int64(bContiguous ? D.Columns[0].T0 + I : D.Columns[I].T0) * 4;
				const uint32 Texel = (uint32(Colour[H[0]]) << ShiftR) | (uint32(Colour[H[1]]) << ShiftG) | (uint32(Colour[H[2]]) << ShiftB)
					| (uint32(Tables.HalfToUnorm[H[3]]) << ShiftA);
				std::memcpy(Dst + I * 4, &Texel, 4);
			}
			continue;
		}
		const uint8* Colour = bSRGB ? Tables.ByteToSRGB : Tables.ByteIdentity;
		const FByteOrder In = ByteOrderOf(D.SF);
		const uint32 ShiftR = 8 * Out.R, ShiftG = 8 * Out.G, ShiftB = 8 * Out.B, ShiftA = 8 * Out.A;
		for (int32 I = 0; I < D.Count; ++I)
		{
			const uint8* S = Src + int64(bContiguous ? D.Columns[0].T0 + I : D.Columns[I].T0) * 4;
			const uint32 Texel = (uint32(Colour[S[In.R]]) << ShiftR) | (uint32(Colour[S[In.G]]) << ShiftG) | (uint32(Colour[S[In.B]]) << ShiftB)
				| (uint32(S[In.A]) << ShiftA);
			std::memcpy(Dst + I * 4, &Texel, 4);
		}
	}
}

// ---- Bilinear sampling ----------------------------------------------------------------------------------------

#if ZORVA_RHI_SIMD
bool HasFilterInstructions()
{
	static const bool bHas = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("sse4.1") && FPlatformMisc::HasF16CInstructionSet();
	}();
	return bHas;
}

#define ZORVA_FILTER_TARGET __attribute__((target("sse4.1,f16c")))

// One texel as linear colour (R, G, B, A), as ReadTexel gives it.
template <EPixelFormat Format>
ZORVA_FILTER_TARGET inline __m128 FetchTexel(const uint8* T)
{
	if constexpr (Format == PF_FloatRGBA)
	{
		return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(T)));
	}
	else
	{
		int32 Bits;
		std::memcpy(&Bits, T, 4);
		const __m128 V = _mm_div_ps(_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(Bits))), _mm_set1_ps(255.f));
		return Format == PF_B8G8R8A8 ? _mm_shuffle_ps(V, V, _MM_SHUFFLE(3, 0, 1, 2)) : V;
	}
}

// Four channels of linear colour, as a vector register holds them.
struct alignas(16) FLinear4
{
	float C[4];
};

// A source row filtered horizontally at every column of the draw.
template <EPixelFormat Format>
ZORVA_FILTER_TARGET void FilterRow(const FDraw& D, int32 TY, FLinear4* Out)
{
	const uint8* Src = D.SourceRow(TY);
	for (int32 I = 0; I < D.Count; ++I)
	{
		const FTap& Tap = D.Columns[I];
		const __m128 A = FetchTexel<Format>(Src + int64(Tap.T0) * D.SB);
		const __m128 B = FetchTexel<Format>(Src + int64(Tap.T1) * D.SB);
		_mm_store_ps(Out[I].C, _mm_add_ps(A, _mm_mul_ps(_mm_sub_ps(B, A), _mm_set1_ps(Tap.W))));
	}
}

// Two filtered source rows, reused while consecutive target rows sample the same pair. The rows live in a
// buffer of the thread's own, kept from draw to draw: a thread works on one share of one draw at a time.
struct FRowCache
{
	FLinear4* Rows[2];
	int32 Index[2] = {-1, -1};
	explicit FRowCache(int32 Count)
	{
		thread_local std::vector<FLinear4> Store;
		if (Store.size() < size_t(Count) * 2) Store.resize(size_t(Count) * 2);
		Rows[0] = Store.data();
		Rows[1] = Store.data() + Count;
	}
	int32 Find(int32 TY) const { return Index[0] == TY ? 0 : (Index[1] == TY ? 1 : -1); }
};

template <EPixelFormat Format>
ZORVA_FILTER_TARGET const FLinear4* CachedRow(const FDraw& D, FRowCache& Cache, int32 TY, int32 KeepSlot)
{
	int32 Slot = Cache.Find(TY);
	if (Slot < 0)
	{
		Slot = KeepSlot == 0 ? 1 : 0;
		FilterRow<Format>(D, TY, Cache.Rows[Slot]);
		Cache.Index[Slot] = TY;
	}
	return Cache.Rows[Slot];
}

// Two pixels of two filtered rows blended at WY in eight lanes (the same operations per lane as one pixel in
// four), channels in the target's byte order and clamped to [0, 1]; not-a-number becomes 0, as the sRGB curve
// and the half-float tables make it.
ZORVA_FILTER_TARGET inline __m256 BlendClamped(__m256 T, __m256 B, __m256 WY, bool bBGRA)
{
	__m256 V = _mm256_add_ps(T, _mm256_mul_ps(_mm256_sub_ps(B, T), WY));
	if (bBGRA) V = _mm256_shuffle_ps(V, V, _MM_SHUFFLE(3, 0, 1, 2));
	return _mm256_min_ps(_mm256_max_ps(V, _mm256_setzero_ps()), _mm256_set1_ps(1.f));
}

// Eight lanes in [0, 1] as rounded steps of Scale (at most 65535), packed into 16 bits each.
ZORVA_FILTER_TARGET inline __m128i RoundedWords(__m256 V, __m256 Scale)
{
	const __m256i Lanes = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(V, Scale), _mm256_set1_ps(0.5f)));
	return _mm_packus_epi32(_mm256_castsi256_si128(Lanes), _mm256_extractf128_si256(Lanes, 1));
}

// Count pixels of two filtered rows blended at Weight and written as 8-bit texels: rounded, or (red, green and
// blue when asked) rounded to the nearest half float and looked up in the half-float sRGB table. Over [0, 1]
// that table has 15361 entries, small enough to stay in the first-level cache, and the half float's relative
// precision keeps the result within 0.03 of an 8-bit step of the curve at the filtered value.
ZORVA_FILTER_TARGET void BlendRowToBytes(const FLinear4* Top, const FLinear4* Bottom, float Weight, int32 Count, bool bSRGB, bool bBGRA,
	uint8* Dst)
{
	const uint8* SRGB = ColourTables().HalfToSRGB;
	const __m256 WY = _mm256_set1_ps(Weight);
	const __m256 ByteScale = _mm256_set1_ps(255.f);
	int32 I = 0;
	for (; I + 2 <= Count; I += 2)
	{
		const __m256 V = BlendClamped(_mm256_loadu_ps(Top[I].C), _mm256_loadu_ps(Bottom[I].C), WY, bBGRA);
		const __m128i Words = RoundedWords(V, ByteScale);
		uint64 Packed = uint64(_mm_cvtsi128_si64(_mm_packus_epi16(Words, Words)));
		if (bSRGB)
		{
			alignas(16) uint16 H[8];
			_mm_store_si128(reinterpret_cast<__m128i*>(H), _mm256_cvtps_ph(V, _MM_FROUND_TO_NEAREST_INT));
			Packed = (Packed & 0xFF000000FF000000ull) | uint64(SRGB[H[0]]) | (uint64(SRGB[H[1]]) << 8) | (uint64(SRGB[H[2]]) << 16)
				| (uint64(SRGB[H[4]]) << 32) | (uint64(SRGB[H[5]]) << 40) | (uint64(SRGB[H[6]]) << 48);
		}
		std::memcpy(Dst + I * 4, &Packed, 8);
	}
	if (I < Count)
	{
		// The last pixel of an odd count, in the low half of the lanes.
		const __m256 Zero = _mm256_setzero_ps();
		const __m256 V = BlendClamped(_mm256_insertf128_ps(Zero, _mm_load_ps(Top[I].C), 0), _mm256_insertf128_ps(Zero, _mm_load_ps(Bottom[I].C), 0),
			WY, bBGRA);
		const __m128i Words = RoundedWords(V, ByteScale);
		uint32 Packed = uint32(_mm_cvtsi128_si32(_mm_packus_epi16(Words, Words)));
		if (bSRGB)
		{
			alignas(16) uint16 H[8];
			_mm_store_si128(reinterpret_cast<__m128i*>(H), _mm256_cvtps_ph(V, _MM_FROUND_TO_NEAREST_INT));
			Packed = (Packed & 0xFF000000u) | uint32(SRGB[H[0]]) | (uint32(SRGB[H[1]]) << 8) | (uint32(SRGB[H[2]]) << 16);
		}
		std::memcpy(Dst + I * 4, &Packed, 4);
	}
}

// The same blend written as half floats, rounded to nearest as WriteTexel rounds; the sRGB curve (when asked)
// on red, green and blue as the shader applies it. Values beyond [0, 1] and not-a-number pass as they are.
ZORVA_FILTER_TARGET void BlendRowToHalves(const FLinear4* Top, const FLinear4* Bottom, float Weight, int32 Count, bool bSRGB, uint8* Dst)
{
	const __m256 WY = _mm256_set1_ps(Weight);
	int32 I = 0;
	for (; I + 2 <= Count && !bSRGB; I += 2)
	{
		const __m256 T = _mm256_loadu_ps(Top[I].C);
		const __m256 V = _mm256_add_ps(T, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(Bottom[I].C), T), WY));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + I * 8), _mm256_cvtps_ph(V, _MM_FROUND_TO_NEAREST_INT));
	}
	for (; I < Count; ++I)
	{
		const __m128 T = _mm_load_ps(Top[I].C);
		__m128 V = _mm_add_ps(T, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(Bottom[I].C), T), _mm256_castps256_ps128(WY)));
		if (bSRGB)
		{
			alignas(16) float C[4];
			_mm_store_ps(C, V);
			for (int32 Channel = 0; Channel < 3; ++Channel) C[Channel] = LinearToSRGB(C[Channel]);
			V = _mm_load_ps(C);
		}
		_mm_storel_epi64(reinterpret_cast<__m128i*>(Dst + I * 8), _mm_cvtps_ph(V, _MM_FROUND_TO_NEAREST_INT));
	}
}

template <EPixelFormat Format>
ZORVA_FILTER_TARGET void BilinearRows(FDraw& D, int32 Begin, int32 End)
{
	// Columns blended per pass over a run of rows: the two filtered rows' part (16 KB) stays in the first-level
	// cache while every target row of the run that samples the same pair is written from it.
	constexpr int32 ChunkColumns = 512;
	const bool bSRGB = D.Shader.Kind == FRHIPixelShader::EKind::LinearToSRGB;
	const bool bHalfTarget = D.DF == PF_FloatRGBA;
	const bool bBGRA = D.DF == PF_B8G8R8A8;
	FRowCache Cache(D.Count);
	for (int32 Row = Begin; Row < End;)
	{
		const FTap& Tap = D.Rows[Row];
		int32 RunEnd = Row + 1;
		while (RunEnd < End && D.Rows[RunEnd].T0 == Tap.T0 && D.Rows[RunEnd].T1 == Tap.T1) ++RunEnd;
		const FLinear4* Top = CachedRow<Format>(D, Cache, Tap.T0, Cache.Find(Tap.T1));
		const FLinear4* Bottom = CachedRow<Format>(D, Cache, Tap.T1, Cache.Find(Tap.T0));
		for (int32 C0 = 0; C0 < D.Count; C0 += ChunkColumns)
		{
			const int32 Columns = FMath::Min(ChunkColumns, D.Count - C0);
			for (int32 R = Row; R < RunEnd; ++R)
			{
				uint8* Dst = D.TargetRow(D.Y0 + R) + int64(C0) * D.DB;
				if (bHalfTarget)
				{
					BlendRowToHalves(Top + C0, Bottom + C0, D.Rows[R].W, Columns, bSRGB, Dst);
				}
				else
				{
					BlendRowToBytes(Top + C0, Bottom + C0, D.Rows[R].W, Columns, bSRGB, bBGRA, Dst);
				}
			}
		}
		Row = RunEnd;
	}
}
#endif

// ---- The general path -----------------------------------------------------------------------------------------

FLinearColor Lerp(const FLinearColor& A, const FLinearColor& B, float T)
{
	return FLinearColor(A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T);
}

void GeneralRows(FDraw& D, bool bBilinear, int32 Begin, int32 End)
{
	for (int32 Row = Begin; Row < End; ++Row)
	{
		const FTap& RowTap = D.Rows[Row];
		const uint8* Top = D.SourceRow(RowTap.T0);
		const uint8* Bottom = D.SourceRow(RowTap.T1);
		uint8* Dst = D.TargetRow(D.Y0 + Row);
		for (int32 I = 0; I < D.Count; ++I)
		{
			const FTap& Tap = D.Columns[I];
			FLinearColor Sampled = ReadTexel(D.SF, Top + int64(Tap.T0) * D.SB);
			if (bBilinear)
			{
				const FLinearColor Right = ReadTexel(D.SF, Top + int64(Tap.T1) * D.SB);
				const FLinearColor Below = ReadTexel(D.SF, Bottom + int64(Tap.T0) * D.SB);
				const FLinearColor BelowRight = ReadTexel(D.SF, Bottom + int64(Tap.T1) * D.SB);
				Sampled = Lerp(Lerp(Sampled, Right, Tap.W), Lerp(Below, BelowRight, Tap.W), RowTap.W);
			}
			WriteTexel(D.DF, D.Shader.Shade(Sampled), Dst + int64(I) * D.DB);
		}
	}
}
} // namespace

void RasterizeTexturedRect(const FRHITexture& Source, FRHITexture& Target, const FRHIPixelShader& Shader,
	ESamplerFilter Filter, const FRHITexturedRect& Rect, float OX, float OY, int32 X0, int32 X1, int32 Y0, int32 Y1)
{
	FDraw D{Source, Target, Shader, Source.GetFormat(), Target.GetFormat(), GetPixelFormatBytes(Source.GetFormat()),
		GetPixelFormatBytes(Target.GetFormat()), X0, X1 - X0, Y0, {}, {}};
	const FIntPoint SE = Source.GetSizeXY();
	const bool bFiltered = Filter != SF_Point;
	// The UV of a pixel centre, computed as the draw's vertices interpolate it.
	auto UAt = [&](int32 PX) { return Rect.U + ((float(PX) + 0.5f - OX) / Rect.SizeX) * Rect.SizeU; };
	auto VAt = [&](int32 PY) { return Rect.V + ((float(PY) + 0.5f - OY) / Rect.SizeY) * Rect.SizeV; };
	// Bilinear taps that all land on texel centres sample exactly what point sampling does.
	bool bOnCentres = true;
	D.Columns.resize(size_t(D.Count));
	for (int32 I = 0; I < D.Count; ++I)
	{
		D.Columns[I] = bFiltered ? BilinearTap(UAt(X0 + I), SE.X) : PointTap(UAt(X0 + I), SE.X);
		bOnCentres = bOnCentres && D.Columns[I].W == 0.f;
	}
	D.Rows.resize(size_t(Y1 - Y0));
	for (int32 Row = 0; Row < Y1 - Y0; ++Row)
	{
		D.Rows[Row] = bFiltered ? BilinearTap(VAt(Y0 + Row), SE.Y) : PointTap(VAt(Y0 + Row), SE.Y);
		bOnCentres = bOnCentres && D.Rows[Row].W == 0.f;
	}

	const bool bFastShader = Shader.Kind != FRHIPixelShader::EKind::Custom && (IsByteFormat(D.DF) || D.DF == PF_FloatRGBA);
	std::function<void(int32, int32)> Rows;
	if (bFastShader && (!bFiltered || bOnCentres))
	{
		Rows = [&D](int32 Begin, int32 End) { PointRows(D, Begin, End); };
	}
#if ZORVA_RHI_SIMD
	else if (bFastShader && HasFilterInstructions())
	{
		switch (D.SF)
		{
		case PF_B8G8R8A8: Rows = [&D](int32 Begin, int32 End) { BilinearRows<PF_B8G8R8A8>(D, Begin, End); }; break;
		case PF_R8G8B8A8: Rows = [&D](int32 Begin, int32 End) { BilinearRows<PF_R8G8B8A8>(D, Begin, End); }; break;
		default: Rows = [&D](int32 Begin, int32 End) { BilinearRows<PF_FloatRGBA>(D, Begin, End); }; break;
		}
	}
#endif
	else
	{
		Rows = [&D, bFiltered](int32 Begin, int32 End) { GeneralRows(D, bFiltered, Begin, End); };
	}
	// Shares of at least 16K pixels: below that, handing rows over costs more than it saves. A plain copy of
	// whole rows runs at the memory's speed on one thread already.
	bool bRowCopies = bFastShader && (!bFiltered || bOnCentres) && D.SF == D.DF && Shader.Kind == FRHIPixelShader::EKind::Copy;
	for (int32 I = 1; I < D.Count && bRowCopies; ++I) bRowCopies = D.Columns[I].T0 == D.Columns[I - 1].T0 + 1;
	RHIDrawWorkers::ParallelRanges(Y1 - Y0, bRowCopies ? (Y1 - Y0) : FMath::Max(1, 16384 / D.Count), Rows);
}
