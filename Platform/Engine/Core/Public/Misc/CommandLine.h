#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct CORE_API FCommandLine
{
	static const TCHAR* Get();
	static bool Set(const TCHAR* NewCommandLine);
	static void Append(const TCHAR* AppendString);
	// Joins argv the way a command line reads (arguments with spaces are quoted).
	static FString BuildFromArgV(const TCHAR* Prefix, int32 ArgC, char** ArgV, const TCHAR* Suffix);
};

struct CORE_API FParse
{
	// Finds "Match" (for example "-saveddir=") and reads the value after it: quoted, or up to white space.
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator = true);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, float& Value);
	static bool Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOff);
	// True when "-Param" stands in the stream as a whole word.
	static bool Param(const TCHAR* Stream, const TCHAR* Param);
	// Reads the next token (quotes group), advancing Stream.
	static bool Token(const TCHAR*& Stream, FString& Arg, bool bUseEscape = false);
};
