// Recorded frame sizes are even: I420 halves both sides for its chroma planes.
#pragma once

#include "CoreMinimal.h"

// Value rounded toward zero to an even number.
constexpr int32 RoundDownToEven(int32 Value)
{
	return Value / 2 * 2;
}
