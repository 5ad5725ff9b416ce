// Monotonic time. Tests can drive the clock: while it is driven, Seconds() returns exactly the value set.
#pragma once

#include "CoreTypes.h"

struct CORE_API FPlatformTime
{
	static double Seconds();
	static uint64 Cycles64();
	static uint32 Cycles() { return uint32(Cycles64()); }
	static double GetSecondsPerCycle64() { return 1e-9; }
	static double GetSecondsPerCycle() { return 1e-9; }
	static double ToMilliseconds64(uint64 Cycles) { return double(Cycles) * 1e-6; }

	// Test seam: drives Seconds() from now on (until ReleaseClock) starting at StartSeconds.
	static void DriveClock(double StartSeconds);
	static void AdvanceClock(double DeltaSeconds);
	static void SetClock(double NowSeconds);
	static void ReleaseClock();
	static bool IsClockDriven();
};
