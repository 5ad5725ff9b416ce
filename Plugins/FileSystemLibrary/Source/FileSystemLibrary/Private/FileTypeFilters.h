// The text rules of the file dialogs: the FileTypes list and the extension a saved name gets from its filter.
#pragma once

#include "CoreMinimal.h"

namespace FileSystemLibrary
{
struct FFileTypeFilter
{
	FString Description;
	FString Pattern;
};

// "|"-separated parts, empty ones dropped, read as description/pattern pairs. An odd number of parts gives no
// filters at all.
TArray<FFileTypeFilter> ParseFileTypes(const FString& FileTypes);

// The extension a filter's pattern implies: its first ";" part, after the first "*" ("*.txt" gives ".txt");
// "*.*" and an empty pattern give none.
FString ExtensionFromPattern(const FString& Pattern);

// Sets the filter's extension on the file name of Path when the name has none.
FString ApplySaveExtension(const FString& Path, const FString& Pattern);
}
