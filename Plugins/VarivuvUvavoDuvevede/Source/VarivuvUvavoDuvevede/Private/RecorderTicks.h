// The recorder counts time in 100-nanosecond ticks: frame and packet timestamps, start times and origins.
#pragma once

#include "CoreTypes.h"
#include "HAL/PlatformTime.h"
#include "Math/UnrealMathUtility.h"

// Seconds in ticks, rounded half up.
inline int64 SecondsToTicks(double Seconds) { return FMath::RoundToInt64(Seconds * 10000000.0); }

// The platform clock (FPlatformTime::Seconds) in ticks.
inline int64 PlatformTimeInTicks() { return SecondsToTicks(FPlatformTime::Seconds()); }
