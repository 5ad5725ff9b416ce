#include "BGRAToI420.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace
{
// One row pair of 2 x 2 blocks, from block column First to Last (exclusive).
inline void ConvertBlocks(const uint8* Row0, const uint8* Row1, uint8* Y0, uint8* Y1, uint8* U, uint8* V, int32 First, int32 Last)
{
	for (int32 J = First; J < Last; ++J)
	{
		const uint8* P00 = Row0 + 8 * J;
		const uint8* P01 = P00 + 4;
		const uint8* P10 = Row1 + 8 * J;
		const uint8* P11 = P10 + 4;
		// The weights sum to 255, so no luma exceeds 254.
		Y0[2 * J] = uint8((54 * P00[2] + 183 * P00[1] + 18 * P00[0]) >> 8);
		Y0[2 * J + 1] = uint8((54 * P01[2] + 183 * P01[1] + 18 * P01[0]) >> 8);
		Y1[2 * J] = uint8((54 * P10[2] + 183 * P10[1] + 18 * P10[0]) >> 8);
		Y1[2 * J + 1] = uint8((54 * P11[2] + 183 * P11[1] + 18 * P11[0]) >> 8);
		const int32 B = (P00[0] + P01[0] + P10[0] + P11[0]) >> 2;
		const int32 G = (P00[1] + P01[1] + P10[1] + P11[1]) >> 2;
		const int32 R = (P00[2] + P01[2] + P10[2] + P11[2]) >> 2;
		// Both stay within 2..254: no limiting is needed after the arithmetic shift.
		U[J] = uint8(((127 * B - 97 * G - 29 * R) >> 8) + 128);
		V[J] = uint8(((127 * R - 115 * G - 11 * B) >> 8) + 128);
	}
}

#if defined(__x86_64__) || defined(_M_X64)
// The same arithmetic on 32 pixels of each row at once, with multiply-add kernels in place of separate channel
// planes. Luma: each channel biased by -128 fits a signed byte, so 18, 183 and 54 can be the unsigned side of
// a byte multiply-add; the biased sum lies within -32640..32385 and the bias comes back as +32640 before the
// shift. Chroma: the four channel sums of a block come from one byte reorder and pair sums, their averages go
// back to bytes and meet the chroma weights the same way. Every intermediate fits in 16 bits.
struct FI420Constants
{
	__m256i Bias;        // -128 on each byte
	__m256i LumaWeights; // 18, 183, 54, 0 per pixel
	__m256i PairOrder;   // bytes of two neighbouring pixels side by side, channel by channel
	__m256i ByteOnes;
	__m256i WordOnes;
	__m256i UWeights;    // 127, -97, -29, 0 per block
	__m256i VWeights;    // -11, -115, 127, 0 per block
	__m256i LumaOffset;  // 32640 = 255 x 128
	__m256i GroupOrder;  // undoes the lane order of packing twice: 4-byte groups 0, 2, 4, 6 | 1, 3, 5, 7
};

__attribute__((target("avx2"))) inline FI420Constants I420Constants()
{
	FI420Constants T;
	T.Bias = _mm256_set1_epi8(int8(0x80));
	T.LumaWeights = _mm256_set1_epi32(int32(18 | (183 << 8) | (54 << 16)));
	T.PairOrder = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
		0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
	T.ByteOnes = _mm256_set1_epi8(1);
	T.WordOnes = _mm256_set1_epi16(1);
	T.UWeights = _mm256_set1_epi32(int32(uint32(uint8(127)) | (uint32(uint8(-97)) << 8) | (uint32(uint8(-29)) << 16)));
	T.VWeights = _mm256_set1_epi32(int32(uint32(uint8(-11)) | (uint32(uint8(-115)) << 8) | (uint32(uint8(127)) << 16)));
	T.LumaOffset = _mm256_set1_epi16(32640);
	T.GroupOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
	return T;
}

// Biased luma sums of 8 pixels as 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i BiasedLuma(__m256i Pixels, const FI420Constants& K)
{
	return _mm256_madd_epi16(_mm256_maddubs_epi16(K.LumaWeights, _mm256_xor_si256(Pixels, K.Bias)), K.WordOnes);
}

// Luma of 32 pixels, in order.
__attribute__((target("avx2"))) inline __m256i Luma32(const __m256i* Px, const FI420Constants& K)
{
	const __m256i Low = _mm256_packs_epi32(BiasedLuma(Px[0], K), BiasedLuma(Px[1], K));
	const __m256i High = _mm256_packs_epi32(BiasedLuma(Px[2], K), BiasedLuma(Px[3], K));
	const __m256i L = _mm256_srli_epi16(_mm256_add_epi16(Low, K.LumaOffset), 8);
	const __m256i H = _mm256_srli_epi16(_mm256_add_epi16(High, K.LumaOffset), 8);
	return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(L, H), K.GroupOrder);
}

// Channel averages of 4 blocks (16-bit B, G, R, A each): blocks 0, 1 | 2, 3.
__attribute__((target("avx2"))) inline __m256i BlockAverages(__m256i Top, __m256i Bottom, const FI420Constants& K)
{
	const __m256i T = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Top, K.PairOrder), K.ByteOnes);
	const __m256i B = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Bottom, K.PairOrder), K.ByteOnes);
	return _mm256_srli_epi16(_mm256_add_epi16(T, B), 2);
}

__attribute__((target("avx2"))) void ConvertRowPairAVX2(const uint8* Row0, const uint8* Row1, uint8* Y0, uint8* Y1, uint8* U, uint8* V, int32 Blocks)
{
	const FI420Constants K = I420Constants();
	int32 J = 0;
	for (; J + 16 <= Blocks; J += 16)
	{
		__m256i Top[4], Bottom[4];
		for (int32 I = 0; I < 4; ++I)
		{
			Top[I] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row0 + 8 * J + 32 * I));
			Bottom[I] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row1 + 8 * J + 32 * I));
		}
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(Y0 + 2 * J), Luma32(Top, K));
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(Y1 + 2 * J), Luma32(Bottom, K));

		// Averages as bytes, one block per 32-bit lane: blocks 0, 1, 4, 5 | 2, 3, 6, 7 and 8 more likewise.
		const __m256i First = _mm256_packus_epi16(BlockAverages(Top[0], Bottom[0], K), BlockAverages(Top[1], Bottom[1], K));
		const __m256i Second = _mm256_packus_epi16(BlockAverages(Top[2], Bottom[2], K), BlockAverages(Top[3], Bottom[3], K));
		// Before the shift chroma lies within -32130..32385; after it, within -126..126.
		const __m256i Cb = _mm256_srai_epi16(_mm256_packs_epi32(
			_mm256_madd_epi16(_mm256_maddubs_epi16(First, K.UWeights), K.WordOnes),
			_mm256_madd_epi16(_mm256_maddubs_epi16(Second, K.UWeights), K.WordOnes)), 8);
		const __m256i Cr = _mm256_srai_epi16(_mm256_packs_epi32(
			_mm256_madd_epi16(_mm256_maddubs_epi16(First, K.VWeights), K.WordOnes),
			_mm256_madd_epi16(_mm256_maddubs_epi16(Second, K.VWeights), K.WordOnes)), 8);
		// +128 by flipping the sign bit. Bytes in pairs of blocks: U 01 45 89 CD, V 01 45 89 CD | U 23 67 AB EF, V 23 67 AB EF.
		const __m256i Packed = _mm256_xor_si256(_mm256_packs_epi16(Cb, Cr), K.Bias);
		const __m128i Low = _mm256_castsi256_si128(Packed);
		const __m128i High = _mm256_extracti128_si256(Packed, 1);
		_mm_storeu_si128(reinterpret_cast<__m128i*>(U + J), _mm_unpacklo_epi16(Low, High));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(V + J), _mm_unpackhi_epi16(Low, High));
	}
	ConvertBlocks(Row0, Row1, Y0, Y1, U, V, J, Blocks);
}

// The same kernels on 16 pixels of each row, for processors without AVX2. Within one 128-bit register the
// packs keep the order, so nothing needs putting back.
__attribute__((target("ssse3"))) void ConvertRowPairSSSE3(const uint8* Row0, const uint8* Row1, uint8* Y0, uint8* Y1, uint8* U, uint8* V, int32 Blocks)
{
	const __m128i Bias = _mm_set1_epi8(int8(0x80));
	const __m128i LumaWeights = _mm_set1_epi32(int32(18 | (183 << 8) | (54 << 16)));
	const __m128i PairOrder = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
	const __m128i ByteOnes = _mm_set1_epi8(1);
	const __m128i WordOnes = _mm_set1_epi16(1);
	const __m128i UWeights = _mm_set1_epi32(int32(uint32(uint8(127)) | (uint32(uint8(-97)) << 8) | (uint32(uint8(-29)) << 16)));
	const __m128i VWeights = _mm_set1_epi32(int32(uint32(uint8(-11)) | (uint32(uint8(-115)) << 8) | (uint32(uint8(127)) << 16)));
	const __m128i LumaOffset = _mm_set1_epi16(32640);
	auto BiasedLuma = [&](__m128i Pixels) __attribute__((target("ssse3"))) {
		return _mm_madd_epi16(_mm_maddubs_epi16(LumaWeights, _mm_xor_si128(Pixels, Bias)), WordOnes);
	};
	auto Luma16 = [&](const __m128i* Px) __attribute__((target("ssse3"))) {
		const __m128i Low = _mm_srli_epi16(_mm_add_epi16(_mm_packs_epi32(BiasedLuma(Px[0]), BiasedLuma(Px[1])), LumaOffset), 8);
		const __m128i High = _mm_srli_epi16(_mm_add_epi16(_mm_packs_epi32(BiasedLuma(Px[2]), BiasedLuma(Px[3])), LumaOffset), 8);
		return _mm_packus_epi16(Low, High);
	};
	auto BlockAverages = [&](__m128i Top, __m128i Bottom) __attribute__((target("ssse3"))) {
		const __m128i T = _mm_maddubs_epi16(_mm_shuffle_epi8(Top, PairOrder), ByteOnes);
		const __m128i B = _mm_maddubs_epi16(_mm_shuffle_epi8(Bottom, PairOrder), ByteOnes);
		return _mm_srli_epi16(_mm_add_epi16(T, B), 2);
	};
	auto Chroma = [&](__m128i First, __m128i Second, __m128i Weights) __attribute__((target("ssse3"))) {
		return _mm_srai_epi16(_mm_packs_epi32(_mm_madd_epi16(_mm_maddubs_epi16(First, Weights), WordOnes),
			_mm_madd_epi16(_mm_maddubs_epi16(Second, Weights), WordOnes)), 8);
	};
	int32 J = 0;
	for (; J + 8 <= Blocks; J += 8)
	{
		__m128i Top[4], Bottom[4];
		for (int32 I = 0; I < 4; ++I)
		{
			Top[I] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row0 + 8 * J + 16 * I));
			Bottom[I] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row1 + 8 * J + 16 * I));
		}
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Y0 + 2 * J), Luma16(Top));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Y1 + 2 * J), Luma16(Bottom));
		const __m128i First = _mm_packus_epi16(BlockAverages(Top[0], Bottom[0]), BlockAverages(Top[1], Bottom[1]));
		const __m128i Second = _mm_packus_epi16(BlockAverages(Top[2], Bottom[2]), BlockAverages(Top[3], Bottom[3]));
		const __m128i Packed = _mm_xor_si128(_mm_packs_epi16(Chroma(First, Second, UWeights), Chroma(First, Second, VWeights)), Bias);
		_mm_storel_epi64(reinterpret_cast<__m128i*>(U + J), Packed);
		_mm_storel_epi64(reinterpret_cast<__m128i*>(V + J), _mm_unpackhi_epi64(Packed, Packed));
	}
	ConvertBlocks(Row0, Row1, Y0, Y1, U, V, J, Blocks);
}

// Read during static initialisation, perhaps before the compiler's own CPU detection has run: it runs first.
const bool GCpuDetected = (__builtin_cpu_init(), true);
const bool GHasAVX2 = GCpuDetected && __builtin_cpu_supports("avx2");
const bool GHasSSSE3 = GCpuDetected && __builtin_cpu_supports("ssse3");
#endif

void ConvertRowPairScalar(const uint8* Row0, const uint8* Row1, uint8* Y0, uint8* Y1, uint8* U, uint8* V, int32 Blocks)
{
	ConvertBlocks(Row0, Row1, Y0, Y1, U, V, 0, Blocks);
}

using FRowPairKernel = void (*)(const uint8*, const uint8*, uint8*, uint8*, uint8*, uint8*, int32);

// The kernel asked for; one the processor lacks gives way to the best it has.
FRowPairKernel PickKernel(EI420Kernel Kernel)
{
#if defined(__x86_64__) || defined(_M_X64)
	const bool bAVX2 = GHasAVX2 && (Kernel == EI420Kernel::Best || Kernel == EI420Kernel::AVX2);
	const bool bSSSE3 = GHasSSSE3 && (Kernel == EI420Kernel::Best || Kernel == EI420Kernel::AVX2 || Kernel == EI420Kernel::SSSE3);
	if (bAVX2) return &ConvertRowPairAVX2;
	if (bSSSE3) return &ConvertRowPairSSSE3;
#endif
	return &ConvertRowPairScalar;
}
} // namespace

bool IsI420KernelAvailable(EI420Kernel Kernel)
{
	switch (Kernel)
	{
#if defined(__x86_64__) || defined(_M_X64)
	case EI420Kernel::AVX2: return GHasAVX2;
	case EI420Kernel::SSSE3: return GHasSSSE3;
#else
	case EI420Kernel::AVX2:
	case EI420Kernel::SSSE3: return false;
#endif
	case EI420Kernel::Scalar:
	case EI420Kernel::Best: return true;
	}
	return false;
}

void ConvertBGRAToI420(int32 InWidth, int32 InHeight, const uint8* Source, int32 SourceStride, uint8* DestY, uint8* DestU,
	uint8* DestV, int32 DestStrideY, int32 DestStrideU, int32 DestStrideV, EI420Kernel Kernel)
{
	const FRowPairKernel RowPair = PickKernel(Kernel);
	const int32 BlockRows = InHeight >> 1;
	const int32 BlockColumns = InWidth >> 1;
	for (int32 I = 0; I < BlockRows; ++I)
	{
		const uint8* Row0 = Source + int64(2 * I) * SourceStride;
		const uint8* Row1 = Row0 + SourceStride;
		uint8* Y0 = DestY + int64(2 * I) * DestStrideY;
		uint8* Y1 = Y0 + DestStrideY;
		uint8* U = DestU + int64(I) * DestStrideU;
		uint8* V = DestV + int64(I) * DestStrideV;
		RowPair(Row0, Row1, Y0, Y1, U, V, BlockColumns);
	}
}
