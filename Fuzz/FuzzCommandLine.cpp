// Command-line splitting on arbitrary text: the process launcher's Windows-rule splitting, and the engine's
// token and "-key=value" readers. No fault; without quotes and backslashes the launcher splits at white space.
#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	std::u16string Units;
	for (size_t I = 0; I + 1 < Size; I += 2) Units.push_back(char16_t(Data[I] | (Data[I + 1] << 8)));
	const FString Line{Units};

	const TArray<FString> Arguments = FPlatformProcess::SplitCommandLineArguments(Line);
	if (!Line.Contains(TEXT("\"")) && !Line.Contains(TEXT("\\")))
	{
		TArray<FString> Words;
		FString Word;
		for (TCHAR C : Line)
		{
			if (C == ' ' || C == '\t')
			{
				if (!Word.IsEmpty()) Words.Add(MoveTemp(Word));
				Word.Reset();
			}
			else
			{
				Word.AppendChar(C);
			}
		}
		if (!Word.IsEmpty()) Words.Add(MoveTemp(Word));
		if (Words != Arguments) std::abort();
	}

	const TCHAR* Stream = *Line;
	FString Token;
	int32 Tokens = 0;
	while (FParse::Token(Stream, Token))
	{
		if (++Tokens > Line.Len()) std::abort();
	}
	FString Value;
	FParse::Value(*Line, TEXT("-content="), Value, false);
	FParse::Value(*Line, TEXT("-saveddir="), Value);
	int32 Number = 0;
	FParse::Value(*Line, TEXT("-fps="), Number);
	return 0;
}
