#pragma once

#include "CoreMinimal.h"

class ENGINE_API FImageUtils
{
public:
	// JPEG of a W x H picture (quality 85). DstData is emptied when the sizes do not match or the encoder fails.
	static void CompressImageArray(int32 ImageWidth, int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData);
};
