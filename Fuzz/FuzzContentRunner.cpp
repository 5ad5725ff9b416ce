// The game program's content reader on arbitrary text: lines, ";" and "#" outside quotes, quoted values and the
// numbers of waits. No fault; a text it accepts reads the same again, and a rejected text says why.
#include "CoreMinimal.h"
#include "ContentRunner.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	static UContentRunner* Runner = [] {
		UContentRunner* Made = NewObject<UContentRunner>(GetTransientPackage(), UContentRunner::StaticClass(), FName(TEXT("FuzzContentRunner")));
		Made->AddToRoot();
		return Made;
	}();
	const FString Content(UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Data), Size).c_str()));
	FString Error;
	const bool bLoaded = Runner->Load(Content, Error);
	if (!bLoaded && Error.IsEmpty()) std::abort();
	FString Again;
	if (Runner->Load(Content, Again) != bLoaded) std::abort();
	return 0;
}
