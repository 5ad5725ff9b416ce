/*
 * Stores the process command line behind a mutex and parses options out of command line text. The
 * FParse functions work on the text passed in, not on the stored one. The typed Value overloads
 * and Bool go through the string Value, which relies on FindMatch, while Param and Token scan by
 * themselves.
 */
#include "Misc/CommandLine.h"

#include <mutex>

namespace
{
std::mutex GCommandLineMutex;
FString& CommandLineStorage()
{
	static FString Storage;
	return Storage;
}
} // namespace

const TCHAR* FCommandLine::Get()
{
	std::lock_guard<std::mutex> Lock(GCommandLineMutex);
	return *CommandLineStorage();
}

bool FCommandLine::Set(const TCHAR* NewCommandLine)
{
	std::lock_guard<std::mutex> Lock(GCommandLineMutex);
	CommandLineStorage() = NewCommandLine;
	return true;
}

void FCommandLine::Append(const TCHAR* AppendString)
{
	std::lock_guard<std::mutex> Lock(GCommandLineMutex);
	CommandLineStorage() += AppendString;
}

FString FCommandLine::BuildFromArgV(const TCHAR* Prefix, int32 ArgC, char** ArgV, const TCHAR* Suffix)
{
	FString Result = Prefix ? Prefix : TEXT("");
	// ArgV[0] is the program itself, so it is left out.
	for (int32 I = 1; I < ArgC; ++I)
	{
		FString Arg(ArgV[I]);
		if (!Result.IsEmpty()) Result += TEXT(" ");
		int32 Eq;
		if (Arg.Contains(TEXT(" ")) && !Arg.Contains(TEXT("\"")))
		{
			// -key=value with spaces keeps the key outside the quotes, as the engine expects.
			if (Arg.StartsWith(TEXT("-")) && Arg.FindChar('=', Eq))
			{
				// For example, -name=My Game becomes -name="My Game", which Value and Token read
				// back as one piece.
				Arg = Arg.Left(Eq + 1) + TEXT("\"") + Arg.Mid(Eq + 1) + TEXT("\"");
			}
			else
			{
				Arg = TEXT("\"") + Arg + TEXT("\"");
			}
		}
		Result += Arg;
	}
	if (Suffix) Result += Suffix;
	return Result;
}

namespace
{
const TCHAR* FindMatch(const TCHAR* Stream, const FString& Match)
{
	const FString S(Stream);
	int32 From = 0;
	for (;;)
	{
		const int32 At = S.Find(Match, ESearchCase::IgnoreCase, ESearchDir::FromStart, From);
		if (At == INDEX_NONE) return nullptr;
		// The match must start a word.
		if (At == 0 || FChar::IsWhitespace(S[At - 1]) || S[At - 1] == '-' || S[At - 1] == '"')
		{
			// Positions in the copy equal those in Stream, so the result points into the caller's
			// text, just past the match.
			return Stream + At + Match.Len();
		}
		// Goes on after a rejected hit: Map= in "-OldMap=a -Map=b" first follows a 'd' and is
		// passed over, then matches after the dash.
		From = At + 1;
	}
}
} // namespace

// The value begins right after Match, so Match must include the '=' if there is one. OutValue is
// left alone when nothing matches.
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& OutValue, bool bShouldStopOnSeparator)
{
	const TCHAR* Found = Stream ? FindMatch(Stream, Match) : nullptr;
	if (!Found) return false;
	FString Result;
	if (*Found == '"')
	{
		// A quoted value runs to the closing quote or the end of the text, and keeps spaces,
		// commas and brackets whatever bShouldStopOnSeparator says.
		++Found;
		while (*Found && *Found != '"') Result += *Found++;
	}
	else
	{
		while (*Found && !FChar::IsWhitespace(*Found) && !(bShouldStopOnSeparator && (*Found == ',' || *Found == ')')))
		{
			Result += *Found++;
		}
	}
	OutValue = Result;
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int32& OutValue)
{
	FString S;
	if (!Value(Stream, Match, S)) return false;
	OutValue = FCString::Atoi(*S);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, float& OutValue)
{
	FString S;
	if (!Value(Stream, Match, S)) return false;
	OutValue = FCString::Atof(*S);
	return true;
}

bool FParse::Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOff)
{
	FString S;
	if (!Value(Stream, Match, S)) return false;
	// Any other value gives false in OnOff, yet the function still returns true because the option
	// was found.
	OnOff = S == TEXT("1") || S == TEXT("true") || S == TEXT("on") || S == TEXT("yes");
	return true;
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	if (!Stream) return false;
	const FString S(Stream);
	const FString P(Param);
	int32 From = 0;
	for (;;)
	{
		const int32 At = S.Find(P, ESearchCase::IgnoreCase, ESearchDir::FromStart, From);
		if (At == INDEX_NONE) return false;
		const int32 End = At + P.Len();
		// The dash or slash must itself start a word. For "log", "-log" matches, but "--log" and
		// "-logfile" do not.
		const bool bStarts = At > 0 && (S[At - 1] == '-' || S[At - 1] == '/') && (At == 1 || FChar::IsWhitespace(S[At - 2]));
		const bool bEnds = End == S.Len() || FChar::IsWhitespace(S[End]);
		if (bStarts && bEnds) return true;
		From = At + 1;
	}
}

// Moves the caller's Stream past the token, so repeated calls walk the line. Quotes are dropped
// but protect spaces: -a="b c" d yields "-a=b c" and then "d".
bool FParse::Token(const TCHAR*& Stream, FString& Arg, bool)
{
	Arg.Empty();
	while (*Stream && FChar::IsWhitespace(*Stream)) ++Stream;
	if (!*Stream) return false;
	bool bInQuotes = false;
	while (*Stream && (bInQuotes || !FChar::IsWhitespace(*Stream)))
	{
		if (*Stream == '"')
		{
			bInQuotes = !bInQuotes;
		}
		else
		{
			Arg += *Stream;
		}
		++Stream;
	}
	return true;
}
