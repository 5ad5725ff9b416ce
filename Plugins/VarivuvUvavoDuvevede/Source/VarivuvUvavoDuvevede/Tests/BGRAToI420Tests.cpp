// Every conversion kernel this processor runs gives the scalar kernel's bytes, at sizes around the vector widths.
#include "BGRAToI420.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(BGRAToI420, EveryKernelGivesTheScalarBytes)
{
	const EI420Kernel Kernels[] = {EI420Kernel::Best, EI420Kernel::AVX2, EI420Kernel::SSSE3};
	std::mt19937 Random(11);
	for (const int32 Width : {2, 15, 16, 17, 31, 32, 33, 64, 66, 130})
	{
		const int32 Height = 6;
		std::vector<uint8> Source(size_t(Width) * Height * 4 + 1);
		for (uint8& B : Source) B = uint8(Random());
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
			if (!IsI420KernelAvailable(Kernel)) continue;
			std::vector<uint8> Actual(Bytes, 7);
			Convert(Kernel, Actual);
			EXPECT_EQ(Actual, Expected) << "kernel " << int(Kernel) << ", width " << Width;
		}
	}
	EXPECT_TRUE(IsI420KernelAvailable(EI420Kernel::Scalar));
	EXPECT_TRUE(IsI420KernelAvailable(EI420Kernel::Best));
}
