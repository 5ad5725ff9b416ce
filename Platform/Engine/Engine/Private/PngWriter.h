#pragma once

#include "CoreMinimal.h"

// Writes BGRA pixels (rows from the top, packed) as an 8-bit RGBA PNG file, making its folder; false on failure.
bool WritePngFile(const FString& Path, int32 Width, int32 Height, const TArray<FColor>& Pixels);
