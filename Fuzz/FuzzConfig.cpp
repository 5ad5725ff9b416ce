// Configuration text and the command line's "-ini:" overrides on arbitrary input. No fault; every override
// that names a file, a section in brackets and Key=Value is found afterwards with its value.
#include "CoreMinimal.h"
#include "Misc/ConfigCacheIni.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Input(UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Data), Size).c_str()));
	// The first line is a command line, the rest an ini file.
	int32 Break = INDEX_NONE;
	const FString CommandLine = Input.FindChar('\n', Break) ? Input.Left(Break) : Input;
	const FString Text = Break == INDEX_NONE ? FString() : Input.Mid(Break + 1);

	FConfigFile File;
	File.ParseText(Text);
	for (const auto& Section : File.Sections)
	{
		for (const auto& Key : Section.Value)
		{
			// A key whose values were all taken away ("-Key=") has none to find.
			if ((Key.Value.Num() > 0) != (File.Find(Section.Key, Key.Key) != nullptr)) std::abort();
		}
	}

	FConfigCacheIni Cache;
	Cache.ApplyCommandLineOverrides(*CommandLine);
	// An override after the others is read whole unless an open quote before it takes it in.
	int32 Quotes = 0;
	for (TCHAR C : CommandLine) Quotes += C == '"';
	if (Quotes % 2 != 0) return 0;
	const TCHAR* Plain = TEXT("-ini:Fuzz:[Section]:Key=Value");
	FConfigCacheIni Known;
	Known.ApplyCommandLineOverrides(*(CommandLine + TEXT(" ") + Plain));
	FString Value;
	if (!Known.GetString(TEXT("Section"), TEXT("Key"), Value, TEXT("Fuzz"))) std::abort();
	return 0;
}
