/*
 * Supplies time in seconds from the steady clock or from a driven value that callers set and
 * advance themselves. An atomic flag picks the source on each read, so no lock is needed.
 */
#include "HAL/PlatformTime.h"

#include <atomic>
#include <chrono>

namespace
{
std::atomic<bool> GClockDriven{false};
std::atomic<double> GDrivenSeconds{0.0};

double RealSeconds()
{
	using namespace std::chrono;
	return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

double FPlatformTime::Seconds()
{
	return GClockDriven.load(std::memory_order_acquire) ? GDrivenSeconds.load(std::memory_order_acquire) : RealSeconds();
}

uint64 FPlatformTime::Cycles64()
{
	// One cycle is one nanosecond: 1.5 seconds gives 1500000000.
	return uint64(Seconds() * 1e9);
}

void FPlatformTime::DriveClock(double StartSeconds)
{
	// Stored before the flag, so a reader that sees the flag also sees this start value.
	GDrivenSeconds.store(StartSeconds, std::memory_order_release);
	GClockDriven.store(true, std::memory_order_release);
}

void FPlatformTime::AdvanceClock(double DeltaSeconds)
{
	double Current = GDrivenSeconds.load();
	// A failed exchange reloads Current, so simultaneous advances add up.
	while (!GDrivenSeconds.compare_exchange_weak(Current, Current + DeltaSeconds)) {}
}

void FPlatformTime::SetClock(double NowSeconds) { GDrivenSeconds.store(NowSeconds, std::memory_order_release); }

void FPlatformTime::ReleaseClock() { GClockDriven.store(false, std::memory_order_release); }

bool FPlatformTime::IsClockDriven() { return GClockDriven.load(std::memory_order_acquire); }
