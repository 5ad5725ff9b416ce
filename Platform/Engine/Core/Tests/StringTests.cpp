/*
 * Fixes the text rules the engine depends on: formatting, case handling, paths, splitting, names,
 * dates and command-line parsing. Each test feeds literal input and compares exact output.
 * FString's == ignores ASCII case, so checks that care about case ask for it explicitly.
 */
#include "CoreMinimal.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

TEST(FString, PrintfFormatsNumbersStringsAndWidths)
{
	EXPECT_EQ(FString::Printf(TEXT("%d|%5d|%-3d|%03d"), 42, 7, 1, 5), FString(TEXT("42|    7|1  |005")));
	EXPECT_EQ(FString::Printf(TEXT("%s=%.2f"), TEXT("fps"), 29.97003), FString(TEXT("fps=29.97")));
	// 3000000000 is above the int32 maximum, so %u must read it as unsigned; 1 << 40 needs the
	// full 64 bits.
	EXPECT_EQ(FString::Printf(TEXT("%lld %u %x %%"), int64(1) << 40, 3000000000u, 255), FString(TEXT("1099511627776 3000000000 ff %")));
	EXPECT_EQ(FString::Printf(TEXT("[%8s][%-4s]"), TEXT("ab"), TEXT("c")), FString(TEXT("[      ab][c   ]")));
	// Non-ASCII text passes through both directions.
	const FString Umlaut = FString::Printf(TEXT("%s"), TEXT("Gr\u00fc\u00dfe"));
	// Five characters, although the UTF-8 form takes seven bytes because two of the letters need
	// two each.
	EXPECT_EQ(Umlaut.Len(), 5);
	EXPECT_EQ(FString(Umlaut.ToUtf8().c_str()), Umlaut);
}

TEST(FString, CaseRulesAreAsciiOnly)
{
	EXPECT_TRUE(FString(TEXT("Clip.MP4")) == FString(TEXT("clip.mp4")));
	EXPECT_FALSE(FString(TEXT("Clip")).Equals(TEXT("clip"), ESearchCase::CaseSensitive));
	// Letters outside ASCII keep their case.
	EXPECT_EQ(FString(TEXT("\u00c4bc")).ToLower(), FString(TEXT("\u00c4bc")));
	EXPECT_FALSE(FString(TEXT("\u00e4")) == FString(TEXT("\u00c4")));
	EXPECT_TRUE(FString(TEXT("video.MP4")).EndsWith(TEXT(".mp4")));
	EXPECT_FALSE(FString(TEXT("video.MP4")).EndsWith(TEXT(".mp4"), ESearchCase::CaseSensitive));
}

TEST(FString, PathAppendPutsExactlyOneSlash)
{
	// A slash is added only between two non-empty parts, and one already present on either side is
	// not doubled.
	struct FCase { const TCHAR* A; const TCHAR* B; const TCHAR* Expected; };
	const FCase Cases[] = {
		{TEXT("C:/Data"), TEXT("a.txt"), TEXT("C:/Data/a.txt")},
		{TEXT("C:/Data/"), TEXT("a.txt"), TEXT("C:/Data/a.txt")},
		{TEXT("C:/Data/"), TEXT("/a.txt"), TEXT("C:/Data/a.txt")},
		{TEXT(""), TEXT("a.txt"), TEXT("a.txt")},
		{TEXT("C:/Data"), TEXT(""), TEXT("C:/Data")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString(Case.A) / FString(Case.B), FString(Case.Expected)) << FString(Case.A).ToUtf8();
	}
	EXPECT_EQ(FPaths::Combine(TEXT("Plugins/X"), TEXT("Source/ThirdParty")), FString(TEXT("Plugins/X/Source/ThirdParty")));
}

TEST(FString, SplitFindReplaceAndParse)
{
	FString Left, Right;
	// Searching from the end splits at the last "=", so the left part keeps the first one.
	EXPECT_TRUE(FString(TEXT("a=b=c")).Split(TEXT("="), &Left, &Right, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
	EXPECT_EQ(Left, FString(TEXT("a=b")));
	EXPECT_EQ(Right, FString(TEXT("c")));
	// Replace ignores case by default, so both X and x are changed.
	EXPECT_EQ(FString(TEXT("aXbxc")).Replace(TEXT("x"), TEXT("-")), FString(TEXT("a-b-c")));
	TArray<FString> Parts;
	// The flag says whether to drop empty pieces: false keeps the one between the commas, true
	// leaves only a and b.
	EXPECT_EQ(FString(TEXT("a,,b")).ParseIntoArray(Parts, TEXT(","), false), 3);
	EXPECT_EQ(FString(TEXT("a,,b")).ParseIntoArray(Parts, TEXT(","), true), 2);
	EXPECT_EQ(FString(TEXT("  x ")).TrimStartAndEnd(), FString(TEXT("x")));
	// Counts running past the end are cut to what is there instead of failing.
	EXPECT_EQ(FString(TEXT("abc")).Mid(1, 10), FString(TEXT("bc")));
	EXPECT_EQ(FString(TEXT("abc")).Right(5), FString(TEXT("abc")));
}

TEST(FName, InternsWithoutCaseKeepingTheFirstSpelling)
{
	const FName A(TEXT("RenderTarget"));
	const FName B(TEXT("rendertarget"));
	EXPECT_EQ(A, B);
	EXPECT_EQ(B.ToString(), FString(TEXT("RenderTarget")));
	EXPECT_TRUE(FName().IsNone());
	// FNAME_Find must not add the name. This spelling has to stay unused elsewhere in the test
	// program, or the lookup would succeed.
	EXPECT_TRUE(FName(TEXT("NeverMadeBefore42"), FNAME_Find).IsNone());
}

TEST(FDateTime, CalendarRoundTripsAndFormats)
{
	const FDateTime Leap(2024, 2, 29, 23, 59, 58, 123);
	int32 Y, M, D;
	Leap.GetDate(Y, M, D);
	EXPECT_EQ(Y, 2024);
	EXPECT_EQ(M, 2);
	EXPECT_EQ(D, 29);
	EXPECT_EQ(Leap.ToString(), FString(TEXT("2024.02.29-23.59.58")));
	// Here %s stands for the milliseconds, 123, and not for the seconds.
	EXPECT_EQ(Leap.ToString(TEXT("%Y%m%d_%H%M%S_%s")), FString(TEXT("20240229_235958_123")));
	EXPECT_EQ(FDateTime(1970, 1, 1).ToUnixTimestamp(), 0);
	// Ticks count from the first day of year 1, while Unix time counts from 1970.
	EXPECT_EQ(FDateTime(1, 1, 1).GetTicks(), 0);
	// 2025 is not a leap year, so 1 March directly follows 28 February.
	EXPECT_EQ((FDateTime(2025, 3, 1) - FDateTime(2025, 2, 28)).GetTicks(), ETimespan::TicksPerDay);
}

TEST(FParse, ValuesAndSwitchesFromTheCommandLine)
{
	const TCHAR* Line = TEXT("Game.exe -saveddir=\"/tmp/a b\" -frames=12 -nosound -ini:Engine:[S]:K=V");
	FString Dir;
	int32 Frames = 0;
	EXPECT_TRUE(FParse::Value(Line, TEXT("-saveddir="), Dir));
	// The quotes let the value contain a space and are not part of the result.
	EXPECT_EQ(Dir, FString(TEXT("/tmp/a b")));
	EXPECT_TRUE(FParse::Value(Line, TEXT("-frames="), Frames));
	EXPECT_EQ(Frames, 12);
	EXPECT_TRUE(FParse::Param(Line, TEXT("nosound")));
	// A switch must match as a whole word; the tail of -nosound does not count.
	EXPECT_FALSE(FParse::Param(Line, TEXT("sound")));
}
