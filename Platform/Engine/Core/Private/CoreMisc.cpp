/*
 * Gathers small core services that rest on process-wide state: delegate ids, engine events, the
 * name table, dates, GUIDs and the exit flag. A name is an index into one table guarded by a
 * mutex, which only gains entries, so an index stays valid. A date is a count of 100 ns ticks from
 * 0001-01-01, and the calendar functions convert between it and year, month and day through a day
 * number.
 */
#include "Delegates/Delegate.h"
#include "Misc/CoreDelegates.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"
#include "Containers/Map.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

uint64 FDelegateHandle::NextID()
{
	// Counting starts at 1, so 0 is not handed out as an id.
	static std::atomic<uint64> Next{1};
	return Next++;
}

uint64 (*FDelegateObjectHooks::CaptureWeak)(const void*) = nullptr;
bool (*FDelegateObjectHooks::IsWeakAlive)(uint64) = nullptr;

TMulticastDelegate<void()> FCoreDelegates::OnEndFrameRT;
TMulticastDelegate<void()> FCoreDelegates::OnBeginFrameRT;
TMulticastDelegate<void()> FCoreDelegates::OnBeginFrame;
TMulticastDelegate<void()> FCoreDelegates::OnEndFrame;
TMulticastDelegate<void()> FCoreDelegates::OnPreExit;
TMulticastDelegate<void()> FCoreDelegates::OnEnginePreExit;

// ---- FName --------------------------------------------------------------------------------------------------

namespace
{
// Entries turns an index into text and Lookup turns text into an index. Both must change together
// under Mutex, and "None" has index 0 in both.
struct FNameTable
{
	std::mutex Mutex;
	TArray<FString> Entries{FString(TEXT("None"))};
	TMap<FString, uint32> Lookup; // FString's hash and == ignore case, as names do
	FNameTable() { Lookup.Add(FString(TEXT("None")), 0); }
};
FNameTable& Names()
{
	// Built on first use, so names created by static initialisers in other files find the table
	// ready.
	static FNameTable Table;
	return Table;
}
} // namespace

FName::FName(const TCHAR* Name, EFindName FindType)
{
	if (!Name || !*Name) return;
	FNameTable& Table = Names();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const FString Key(Name);
	if (const uint32* Found = Table.Lookup.Find(Key))
	{
		// The first spelling is kept: after "Foo", the name "foo" gets the same index and prints
		// as "Foo".
		Index = *Found;
		return;
	}
	// A pure search must not grow the table; Index keeps its default, as it does for a null or
	// empty name.
	if (FindType == FNAME_Find) return;
	Index = uint32(Table.Entries.Add(Key));
	Table.Lookup.Add(Key, Index);
}

FString FName::ToString() const
{
	FNameTable& Table = Names();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	return Table.Entries[int32(Index)];
}

// ---- FDateTime ----------------------------------------------------------------------------------------------

namespace
{
int64 DaysFromCivil(int64 Y, int64 M, int64 D)
{
	// Days since 0001-01-01 in the proleptic Gregorian calendar.
	Y -= M <= 2;
	// The year is taken to start on 1 March, which puts the leap day last and lets one formula
	// cover the month lengths. An era is 400 years, or 146097 days.
	const int64 Era = (Y >= 0 ? Y : Y - 399) / 400;
	const int64 Yoe = Y - Era * 400;
	// Day of that shifted year, 0 for 1 March. For 1 January, (153 * 10 + 2) / 5 = 306, which the
	// -306 below turns into day 0 for 0001-01-01.
	const int64 Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
	const int64 Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
	return Era * 146097 + Doe - 306; // 0000-03-01 based, shifted to 0001-01-01
}
} // namespace

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	const int64 Days = DaysFromCivil(Year, Month, Day) - DaysFromCivil(1, 1, 1);
	// The time parts are summed without range checks, so hour 24 gives midnight of the next day.
	Ticks = Days * ETimespan::TicksPerDay + Hour * ETimespan::TicksPerHour + Minute * ETimespan::TicksPerMinute +
		Second * ETimespan::TicksPerSecond + Millisecond * ETimespan::TicksPerMillisecond;
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	static const int32 Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	// Month must be 1 to 12, as it indexes the table directly.
	return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	// The inverse of DaysFromCivil, again counting from 0000-03-01. For Ticks 0, Z is 306, Mp is
	// 10, and the result is day 1, month 1, year 1.
	int64 Z = Ticks / ETimespan::TicksPerDay + DaysFromCivil(1, 1, 1) + 306;
	const int64 Era = (Z >= 0 ? Z : Z - 146096) / 146097;
	const int64 Doe = Z - Era * 146097;
	// Takes out the leap days passed so far, so that dividing by 365 cannot run into the next year
	// too early.
	const int64 Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
	int64 Y = Yoe + Era * 400;
	const int64 Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
	const int64 Mp = (5 * Doy + 2) / 153;
	const int64 D = Doy - (153 * Mp + 2) / 5 + 1;
	const int64 M = Mp + (Mp < 10 ? 3 : -9);
	OutYear = int32(Y + (M <= 2));
	OutMonth = int32(M);
	OutDay = int32(D);
}

FDateTime FDateTime::UtcNow()
{
	using namespace std::chrono;
	// Nanoseconds since 1970 divided by 100 are ticks.
	const int64 Hns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
	return FDateTime(1970, 1, 1) + FTimespan(Hns);
}

FDateTime FDateTime::Now()
{
	const std::time_t T = std::time(nullptr);
	std::tm Local{};
	localtime_r(&T, &Local);
	// tm_gmtoff is the offset east of UTC in seconds, with daylight saving included.
	const int64 Offset = int64(Local.tm_gmtoff) * ETimespan::TicksPerSecond;
	return UtcNow() + FTimespan(Offset);
}

FString FDateTime::ToString() const { return ToString(TEXT("%Y.%m.%d-%H.%M.%S")); }

FString FDateTime::ToString(const TCHAR* Format) const
{
	FString Out;
	int32 Y, M, D;
	GetDate(Y, M, D);
	for (const TCHAR* P = Format; *P; ++P)
	{
		// A '%' that ends the format is copied as it is.
		if (*P != '%' || !P[1])
		{
			Out += *P;
			continue;
		}
		switch (*++P)
		{
		case 'Y': Out += FString::Printf(TEXT("%04d"), Y); break;
		case 'y': Out += FString::Printf(TEXT("%02d"), Y % 100); break;
		case 'm': Out += FString::Printf(TEXT("%02d"), M); break;
		case 'd': Out += FString::Printf(TEXT("%02d"), D); break;
		case 'D': Out += FString::Printf(TEXT("%03d"), int32(DaysFromCivil(Y, M, D) - DaysFromCivil(Y, 1, 1) + 1)); break;
		case 'H': Out += FString::Printf(TEXT("%02d"), GetHour()); break;
		// On the 12-hour clock, hours 0 and 12 both print as 12, and 13 as 01.
		case 'h': Out += FString::Printf(TEXT("%02d"), GetHour() % 12 == 0 ? 12 : GetHour() % 12); break;
		case 'M': Out += FString::Printf(TEXT("%02d"), GetMinute()); break;
		case 'S': Out += FString::Printf(TEXT("%02d"), GetSecond()); break;
		case 's': Out += FString::Printf(TEXT("%03d"), GetMillisecond()); break;
		case 'a': Out += GetHour() < 12 ? TEXT("am") : TEXT("pm"); break;
		case 'A': Out += GetHour() < 12 ? TEXT("AM") : TEXT("PM"); break;
		// An unknown letter is printed without its '%', so "%%" gives a single '%'.
		default: Out += *P; break;
		}
	}
	return Out;
}

// The Z means UTC and nothing is converted, so call this on a UTC time.
FString FDateTime::ToIso8601() const { return ToString(TEXT("%Y-%m-%dT%H:%M:%S.%sZ")); }

FGuid FGuid::NewGuid()
{
	static std::mutex Mutex;
	static std::mt19937_64 Random{std::random_device{}()};
	// The generator's state changes with each draw, so both draws are made under the lock.
	std::lock_guard<std::mutex> Lock(Mutex);
	const uint64 X = Random(), Y = Random();
	return FGuid(uint32(X >> 32), uint32(X), uint32(Y >> 32), uint32(Y));
}

// ---- exit requests ------------------------------------------------------------------------------------------

#include "CoreGlobals.h"

namespace
{
std::atomic<bool> GExitRequested{false};
} // namespace

bool GIsRunning = false;
uint64 GFrameCounter = 0;
// Pairs with the release store in RequestEngineExit: a thread that sees the request also sees what
// was written before it.
bool IsEngineExitRequested() { return GExitRequested.load(std::memory_order_acquire); }
// One lock-free store: safe to call from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);
void RequestEngineExit(const TCHAR*) { GExitRequested.store(true, std::memory_order_release); }
void ResetEngineExitRequest() { GExitRequested.store(false, std::memory_order_release); }
