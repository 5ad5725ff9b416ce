#include "DisplayEncoding.h"
#include "RHI.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
struct FTables
{
	DisplayEncoding::FTable Encode, Decode;
	FTables()
	{
		constexpr int32 Steps = DisplayEncoding::FTable::Steps;
		for (int32 I = 0; I <= Steps; ++I)
		{
			const float C = float(I) / float(Steps);
			Encode.Values[I] = LinearToSRGB(C);
			Decode.Values[I] = C <= 0.04045f ? C / 12.92f : std::pow((C + 0.055f) / 1.055f, 2.4f);
		}
		// The step past the end keeps a lookup of exactly 1 inside the table.
		Encode.Values[Steps + 1] = Encode.Values[Steps];
		Decode.Values[Steps + 1] = Decode.Values[Steps];
		Encode.Pair();
		Decode.Pair();
	}
};
const FTables& Tables()
{
	// Initialising a local static is thread-safe, so parallel first callers wait for one finished
	// build.
	static const FTables T;
	return T;
}
} // namespace

const DisplayEncoding::FTable& DisplayEncoding::Encoder() { return Tables().Encode; }
const DisplayEncoding::FTable& DisplayEncoding::Decoder() { return Tables().Decode; }

void DisplayEncoding::FTable::Pair()
{
	for (int32 I = 0; I <= Steps; ++I)
	{
		Pairs[I * 2] = Values[I];
		Pairs[I * 2 + 1] = Values[I + 1] - Values[I];
	}
}

void DisplayEncoding::FTable::LookupSpan(float* InOut, int32 Count) const
{
	int32 I = 0;
#if defined(__SSE2__)
	// Four at a time: the same clamp, scale, step and blend as Lookup, lane by lane; each lane's step pair is one read.
	const __m128 Zero = _mm_setzero_ps(), One = _mm_set1_ps(1.0f), Scale = _mm_set1_ps(float(Steps));
	for (; I + 4 <= Count; I += 4)
	{
		const __m128 F = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(InOut + I), Zero), One), Scale);
		const __m128i Index = _mm_cvttps_epi32(F);
		alignas(16) int32 K[4];
		_mm_store_si128(reinterpret_cast<__m128i*>(K), Index);
		const __m128 Pair01 = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(Pairs + K[0] * 2))),
			reinterpret_cast<const __m64*>(Pairs + K[1] * 2));
		const __m128 Pair23 = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(Pairs + K[2] * 2))),
			reinterpret_cast<const __m64*>(Pairs + K[3] * 2));
		const __m128 Low = _mm_shuffle_ps(Pair01, Pair23, _MM_SHUFFLE(2, 0, 2, 0));
		const __m128 Step = _mm_shuffle_ps(Pair01, Pair23, _MM_SHUFFLE(3, 1, 3, 1));
		_mm_storeu_ps(InOut + I, _mm_add_ps(Low, _mm_mul_ps(Step, _mm_sub_ps(F, _mm_cvtepi32_ps(Index)))));
	}
#endif
	for (; I < Count; ++I) InOut[I] = Lookup(InOut[I]);
}

void DisplayEncoding::EncodeSpan(float* Values, int32 Count)
{
	Encoder().LookupSpan(Values, Count);
}
