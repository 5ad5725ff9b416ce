// The plug-in and project descriptors' module list on arbitrary text. No fault; no more names than the text
// has "Name" keys, none longer than the text, and the same names on a second reading.
#include "CoreMinimal.h"
#include "ModuleDescriptor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Json(UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Data), Size).c_str()));
	const TArray<FString> Names = ReadDescriptorModuleNames(Json);
	int32 Keys = 0;
	for (int32 At = Json.Find(TEXT("\"Name\""), ESearchCase::CaseSensitive); At != INDEX_NONE;
		 At = Json.Find(TEXT("\"Name\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, At + 1))
	{
		++Keys;
	}
	if (Names.Num() > Keys) std::abort();
	for (const FString& Name : Names)
	{
		if (Name.Len() > Json.Len()) std::abort();
	}
	if (ReadDescriptorModuleNames(Json) != Names) std::abort();
	return 0;
}
