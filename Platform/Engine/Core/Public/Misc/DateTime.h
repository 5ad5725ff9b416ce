// FDateTime: 100-nanosecond ticks since midnight, January 1, 0001 (proleptic Gregorian calendar).
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Timespan.h"

// A single tick count holds the whole state, so comparisons and differences are plain integer
// arithmetic and the calendar fields are worked out on request. No time zone is stored: values
// from Now and UtcNow cannot be told apart afterwards.
class CORE_API FDateTime
{
public:
	FDateTime() = default;
	explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	static FDateTime Now();
	static FDateTime UtcNow();
	static FDateTime MinValue() { return FDateTime(0); }
	// There are 3652059 days from January 1, 0001 through December 31, 9999; taking one tick off
	// the following midnight gives the last tick of that final day.
	static FDateTime MaxValue() { return FDateTime(3652059 * ETimespan::TicksPerDay - 1); }
	static FDateTime FromUnixTimestamp(int64 Seconds) { return FDateTime(1970, 1, 1) + FTimespan(Seconds * ETimespan::TicksPerSecond); }
	// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
	static bool IsLeapYear(int32 Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }
	static int32 DaysInMonth(int32 Year, int32 Month);

	int64 GetTicks() const { return Ticks; }
	// The division drops fractions of a second towards zero, so half a second before 1970 gives 0,
	// not -1.
	int64 ToUnixTimestamp() const { return (Ticks - FDateTime(1970, 1, 1).Ticks) / ETimespan::TicksPerSecond; }
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
	int32 GetYear() const { int32 Y, M, D; GetDate(Y, M, D); return Y; }
	int32 GetMonth() const { int32 Y, M, D; GetDate(Y, M, D); return M; }
	int32 GetDay() const { int32 Y, M, D; GetDate(Y, M, D); return D; }
	// Tick 0 is a midnight, so whole hours since then modulo 24 give the hour of the day: 25 hours
	// gives 1. The smaller units work likewise.
	int32 GetHour() const { return int32((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetMinute() const { return int32((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSecond() const { return int32((Ticks / ETimespan::TicksPerSecond) % 60); }
	int32 GetMillisecond() const { return int32((Ticks / ETimespan::TicksPerMillisecond) % 1000); }

	// The engine's default form "yyyy.mm.dd-hh.mm.ss", or a format with %Y %m %d %H %M %S %s (milliseconds).
	FString ToString() const;
	FString ToString(const TCHAR* Format) const;
	FString ToIso8601() const;

	FDateTime operator+(const FTimespan& T) const { return FDateTime(Ticks + T.Ticks); }
	FDateTime operator-(const FTimespan& T) const { return FDateTime(Ticks - T.Ticks); }
	FTimespan operator-(const FDateTime& O) const { return FTimespan(Ticks - O.Ticks); }
	bool operator==(const FDateTime& O) const { return Ticks == O.Ticks; }
	bool operator!=(const FDateTime& O) const { return Ticks != O.Ticks; }
	bool operator<(const FDateTime& O) const { return Ticks < O.Ticks; }
	bool operator>(const FDateTime& O) const { return Ticks > O.Ticks; }
	bool operator<=(const FDateTime& O) const { return Ticks <= O.Ticks; }
	bool operator>=(const FDateTime& O) const { return Ticks >= O.Ticks; }

private:
	int64 Ticks = 0;
};
