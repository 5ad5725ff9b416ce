/*
 * Measures durations as a signed count of 100-nanosecond ticks and converts them to and from
 * seconds and milliseconds.
 */
#pragma once

#include "CoreTypes.h"

namespace ETimespan
{
constexpr int64 TicksPerMillisecond = 10000;
constexpr int64 TicksPerSecond = 10000000;
constexpr int64 TicksPerMinute = 600000000;
constexpr int64 TicksPerHour = 36000000000;
constexpr int64 TicksPerDay = 864000000000;
} // namespace ETimespan

struct FTimespan
{
	int64 Ticks = 0;
	FTimespan() = default;
	explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
	// The cast drops any part of a tick, towards zero: 0.00000019 seconds is 1.9 ticks and becomes
	// 1.
	static FTimespan FromSeconds(double S) { return FTimespan(int64(S * ETimespan::TicksPerSecond)); }
	static FTimespan FromMilliseconds(double Ms) { return FTimespan(int64(Ms * ETimespan::TicksPerMillisecond)); }
	int64 GetTicks() const { return Ticks; }
	// Ticks becomes a double before the division, which keeps the fraction: 15000000 ticks give
	// 1.5 seconds, where integer division would give 1.
	double GetTotalSeconds() const { return double(Ticks) / ETimespan::TicksPerSecond; }
	double GetTotalMilliseconds() const { return double(Ticks) / ETimespan::TicksPerMillisecond; }
	FTimespan operator+(const FTimespan& O) const { return FTimespan(Ticks + O.Ticks); }
	FTimespan operator-(const FTimespan& O) const { return FTimespan(Ticks - O.Ticks); }
	bool operator==(const FTimespan& O) const { return Ticks == O.Ticks; }
	bool operator<(const FTimespan& O) const { return Ticks < O.Ticks; }
	bool operator>(const FTimespan& O) const { return Ticks > O.Ticks; }
};
