// BGRA to planar I420: full-range luma with BT.709-like integer weights and chroma from the average of each 2 x 2
// block, in one pass without allocating. Vector kernels for processors with AVX2 or SSSE3 give the same bytes as
// the scalar one.
#pragma once

#include "CoreMinimal.h"

enum class EI420Kernel : uint8
{
	// The fastest this processor has.
	Best,
	AVX2,
	SSSE3,
	Scalar,
};

// Whether this processor runs the kernel (Best and Scalar always).
bool IsI420KernelAvailable(EI420Kernel Kernel);

// Converts Height / 2 rows of Width / 2 blocks; an odd last row or column is not converted. Strides in bytes.
// A kernel the processor lacks gives way to the best it has.
void ConvertBGRAToI420(int32 Width, int32 Height, const uint8* Source, int32 SourceStride, uint8* DestY, uint8* DestU,
	uint8* DestV, int32 DestStrideY, int32 DestStrideU, int32 DestStrideV, EI420Kernel Kernel = EI420Kernel::Best);
