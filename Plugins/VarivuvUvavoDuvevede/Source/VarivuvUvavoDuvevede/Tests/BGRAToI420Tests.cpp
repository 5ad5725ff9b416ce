// BGRA to I420: the values of solid colours, the integer formula at any size and stride, and every kernel this
// processor runs against the scalar one.
#include "BGRAToI420.h"
#include "MediaFoundationVideoEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
struct FYuv
{
	uint8 Y, U, V;
};

// Converts a 2 x 2 block of one colour.
FYuv ConvertSolid(uint8 R, uint8 G, uint8 B)
{
	// The bytes lie in the order B, G, R, A, so red sits at offset 2 of each pixel. A row is two
	// pixels of 4 bytes, hence the source stride of 8 below.
	const uint8 Pixels[16] = {B, G, R, 255, B, G, R, 255, B, G, R, 255, B, G, R, 255};
	// A 2 x 2 picture has four luma bytes but a single U and a single V, so one byte each is
	// enough room and both chroma strides are 1.
	uint8 Y[4] = {}, U = 0, V = 0;
	FMediaFoundationVideoEncoder::ConvertBGRAToI420(2, 2, Pixels, 8, Y, &U, &V, 2, 1, 1);
	// A solid colour must give the same luma at all four pixels, so returning Y[0] stands for the
	// whole block.
	EXPECT_TRUE(Y[0] == Y[1] && Y[1] == Y[2] && Y[2] == Y[3]);
	return FYuv{Y[0], U, V};
}

// The integer formula, written out once more for comparison.
void ReferenceConvert(int32 Width, int32 Height, const uint8* S, uint8* Y, uint8* U, uint8* V)
{
	// The chroma sums can be negative, and the right shift rounds them down rather than towards
	// zero. Pure red gives U = (-29 * 255 >> 8) + 128 = -29 + 128 = 99, where rounding towards
	// zero would give 100.
	auto Clamp = [](int32 X) { return uint8(X < 0 ? 0 : (X > 255 ? 255 : X)); };
	for (int32 I = 0; I < Height / 2; ++I)
	{
		for (int32 J = 0; J < Width / 2; ++J)
		{
			int32 SumR = 0, SumG = 0, SumB = 0;
			for (int32 Dy = 0; Dy < 2; ++Dy)
			{
				for (int32 Dx = 0; Dx < 2; ++Dx)
				{
					const uint8* P = S + ((2 * I + Dy) * Width + 2 * J + Dx) * 4;
					Y[(2 * I + Dy) * Width + 2 * J + Dx] = Clamp((54 * P[2] + 183 * P[1] + 18 * P[0]) >> 8);
					SumB += P[0];
					SumG += P[1];
					SumR += P[2];
				}
			}
			// Each average is cut to a whole number before the chroma weights are applied.
			// Weighting the sums first and dividing once at the end would round differently and
			// break the byte-for-byte comparison.
			const int32 R = SumR >> 2, G = SumG >> 2, B = SumB >> 2;
			U[I * ((Width + 1) / 2) + J] = Clamp(((127 * B - 97 * G - 29 * R) >> 8) + 128);
			V[I * ((Width + 1) / 2) + J] = Clamp(((127 * R - 115 * G - 11 * B) >> 8) + 128);
		}
	}
}
} // namespace

TEST(MediaFoundationVideoEncoderConversion, SolidColoursGiveTheirFullRangeYuv)
{
	struct FCase
	{
		uint8 R, G, B;
		uint8 Y, U, V;
	};
	// The luma weights 54, 183 and 18 add up to 255, not 256, so white gives 255 * 255 >> 8 = 254
	// and grey 128 gives 127. The chroma weights add up to 1, which the shift drops for any grey,
	// leaving exactly 128.
	const FCase Cases[] = {
		{255, 255, 255, 254, 128, 128},
		{0, 0, 0, 0, 128, 128},
		{255, 0, 0, 53, 99, 254},
		{0, 255, 0, 182, 31, 13},
		{0, 0, 255, 17, 254, 117},
		{128, 128, 128, 127, 128, 128},
	};
	for (const FCase& Case : Cases)
	{
		const FYuv Out = ConvertSolid(Case.R, Case.G, Case.B);
		EXPECT_EQ(Out.Y, Case.Y) << int(Case.R) << "," << int(Case.G) << "," << int(Case.B);
		EXPECT_EQ(Out.U, Case.U) << int(Case.R) << "," << int(Case.G) << "," << int(Case.B);
		EXPECT_EQ(Out.V, Case.V) << int(Case.R) << "," << int(Case.G) << "," << int(Case.B);
	}
}

TEST(MediaFoundationVideoEncoderConversion, AlternatingColumnsAndOddEdges)
{
	// Black and white columns, 3 x 3: the odd last row and column stay as they were.
	uint8 Pixels[3 * 3 * 4];
	for (int32 Y = 0; Y < 3; ++Y)
		for (int32 X = 0; X < 3; ++X)
			for (int32 C = 0; C < 4; ++C) Pixels[(Y * 3 + X) * 4 + C] = (X % 2) ? 255 : 0;
	uint8 Luma[9];
	// The value 7 marks bytes that the conversion has not touched; none of the expected results
	// equals it.
	std::memset(Luma, 7, sizeof(Luma));
	uint8 U[4] = {7, 7, 7, 7}, V[4] = {7, 7, 7, 7};
	FMediaFoundationVideoEncoder::ConvertBGRAToI420(3, 3, Pixels, 12, Luma, U, V, 3, 2, 2);
	EXPECT_EQ(Luma[0], 0);
	EXPECT_EQ(Luma[1], 254);
	EXPECT_EQ(Luma[3], 0);
	EXPECT_EQ(Luma[4], 254);
	EXPECT_EQ(Luma[2], 7);
	EXPECT_EQ(Luma[6], 7);
	EXPECT_EQ(Luma[8], 7);
	// The one whole block averages to 510 >> 2 = 127 in each channel, a grey, so its chroma is
	// 128. U[1] would belong to the odd third column and keeps its 7.
	EXPECT_EQ(U[0], 128);
	EXPECT_EQ(V[0], 128);
	EXPECT_EQ(U[1], 7);
}

TEST(MediaFoundationVideoEncoderConversion, MatchesTheIntegerFormulaOnAnyPicture)
{
	const int32 Width = 66, Height = 38;
	std::mt19937 Random(7);
	TArray<uint8> Source;
	Source.SetNumUninitialized(Width * Height * 4);
	for (uint8& B : Source) B = uint8(Random());
	TArray<uint8> Expected, Actual;
	Expected.SetNumZeroed(Width * Height * 3 / 2);
	Actual.SetNumZeroed(Width * Height * 3 / 2);
	uint8* E = Expected.GetData();
	uint8* A = Actual.GetData();
	// The planes lie one after the other: 66 * 38 = 2508 luma bytes, then 33 * 19 = 627 for U, so
	// V starts at 2508 * 5 / 4 = 3135 and the buffer ends at 3762.
	ReferenceConvert(Width, Height, Source.GetData(), E, E + Width * Height, E + Width * Height * 5 / 4);
	FMediaFoundationVideoEncoder::ConvertBGRAToI420(Width, Height, Source.GetData(), Width * 4, A, A + Width * Height,
		A + Width * Height * 5 / 4, Width, Width / 2, Width / 2);
	EXPECT_EQ(std::memcmp(E, A, size_t(Expected.Num())), 0);
}

TEST(MediaFoundationVideoEncoderConversion, MatchesTheFormulaAtAnySizeAndStride)
{
	// Sizes around the vector widths, odd and even, with strides that leave every row unaligned; the odd last
	// row and column and the padding after each row must stay as they were.
	struct FCase
	{
		int32 Width, Height, SourcePad, PadY, PadUV;
	};
	// The 1 x 1 case holds no whole block, so the converter must write nothing at all there.
	const FCase Cases[] = {
		{1, 1, 0, 0, 0}, {2, 2, 0, 0, 0}, {3, 5, 3, 1, 1}, {31, 3, 1, 3, 2}, {32, 2, 0, 0, 0}, {33, 4, 5, 7, 3},
		{63, 7, 2, 1, 5}, {64, 6, 9, 0, 1}, {65, 9, 1, 2, 0}, {97, 5, 13, 5, 7}, {130, 4, 7, 3, 1}, {257, 3, 4, 1, 2},
	};
	auto Clamp = [](int32 X) { return uint8(X < 0 ? 0 : (X > 255 ? 255 : X)); };
	std::mt19937 Random(42);
	for (const FCase& C : Cases)
	{
		const int32 SourceStride = C.Width * 4 + C.SourcePad;
		// The chroma stride and row count are rounded up although only whole blocks are written.
		// For 3 x 5 with pads 3, 1 and 1, the source stride is 15, the luma stride 4, the chroma
		// stride 3, and there are 3 chroma rows.
		const int32 StrideY = C.Width + C.PadY, StrideUV = (C.Width + 1) / 2 + C.PadUV;
		const int32 ChromaRows = (C.Height + 1) / 2;
		// One byte in front so that rows start at odd addresses.
		std::vector<uint8> Source(size_t(SourceStride) * C.Height + 1);
		for (uint8& B : Source) B = uint8(Random());
		const uint8* S = Source.data() + 1;
		std::vector<uint8> Expected(size_t(StrideY) * C.Height + 2 * size_t(StrideUV) * ChromaRows + 1);
		for (uint8& B : Expected) B = uint8(Random());
		// Both buffers start with the same random bytes, and the loop below changes only those the
		// formula covers. A stray write into padding, an odd edge or the byte in front of the
		// planes therefore shows up as a difference.
		std::vector<uint8> Actual = Expected;
		uint8* E = Expected.data() + 1;
		for (int32 I = 0; I < C.Height / 2; ++I)
		{
			for (int32 J = 0; J < C.Width / 2; ++J)
			{
				int32 SumR = 0, SumG = 0, SumB = 0;
				for (int32 Dy = 0; Dy < 2; ++Dy)
				{
					for (int32 Dx = 0; Dx < 2; ++Dx)
					{
						const uint8* P = S + (2 * I + Dy) * SourceStride + (2 * J + Dx) * 4;
						E[(2 * I + Dy) * StrideY + 2 * J + Dx] = Clamp((54 * P[2] + 183 * P[1] + 18 * P[0]) >> 8);
						SumB += P[0];
						SumG += P[1];
						SumR += P[2];
					}
				}
				const int32 R = SumR >> 2, G = SumG >> 2, B = SumB >> 2;
				E[StrideY * C.Height + I * StrideUV + J] = Clamp(((127 * B - 97 * G - 29 * R) >> 8) + 128);
				E[StrideY * C.Height + StrideUV * ChromaRows + I * StrideUV + J] = Clamp(((127 * R - 115 * G - 11 * B) >> 8) + 128);
			}
		}
		uint8* A = Actual.data() + 1;
		FMediaFoundationVideoEncoder::ConvertBGRAToI420(C.Width, C.Height, S, SourceStride, A, A + StrideY * C.Height,
			A + StrideY * C.Height + StrideUV * ChromaRows, StrideY, StrideUV, StrideUV);
		// The search covers the whole buffer, with the leading byte as index 0. Reaching the end
		// means that no byte differs.
		const size_t Mismatch = size_t(std::mismatch(Expected.begin(), Expected.end(), Actual.begin()).first - Expected.begin());
		EXPECT_EQ(Mismatch, Expected.size()) << C.Width << " x " << C.Height << ": first difference at byte " << Mismatch;
	}
}

TEST(BGRAToI420, EveryKernelGivesTheScalarBytes)
{
	const EI420Kernel Kernels[] = {EI420Kernel::Best, EI420Kernel::AVX2, EI420Kernel::SSSE3};
	std::mt19937 Random(11);
	for (const int32 Width : {2, 15, 16, 17, 31, 32, 33, 64, 66, 130})
	{
		const int32 Height = 6;
		std::vector<uint8> Source(size_t(Width) * Height * 4 + 1);
		for (uint8& B : Source) B = uint8(Random());
		// The extra Width bytes make room for chroma rows rounded up at odd widths. At width 15
		// the planes need 90 + 2 * 8 * 3 = 138 bytes, while 15 * 6 * 3 / 2 is only 135.
		const size_t Bytes = size_t(Width) * Height * 3 / 2 + Width;
		std::vector<uint8> Expected(Bytes, 7);
		auto Convert = [&](EI420Kernel Kernel, std::vector<uint8>& Out) {
			uint8* Y = Out.data();
			uint8* U = Y + Width * Height;
			uint8* V = U + ((Width + 1) / 2) * (Height / 2);
			// Rows start at odd addresses: no kernel may assume alignment.
			ConvertBGRAToI420(Width, Height, Source.data() + 1, Width * 4, Y, U, V, Width, (Width + 1) / 2, (Width + 1) / 2, Kernel);
		};
		Convert(EI420Kernel::Scalar, Expected);
		for (const EI420Kernel Kernel : Kernels)
		{
			// A kernel this processor cannot run is skipped, so a pass says nothing about it.
			if (!IsI420KernelAvailable(Kernel)) continue;
			std::vector<uint8> Actual(Bytes, 7);
			Convert(Kernel, Actual);
			EXPECT_EQ(Actual, Expected) << "kernel " << int(Kernel) << ", width " << Width;
		}
	}
	EXPECT_TRUE(IsI420KernelAvailable(EI420Kernel::Scalar));
	EXPECT_TRUE(IsI420KernelAvailable(EI420Kernel::Best));
}
