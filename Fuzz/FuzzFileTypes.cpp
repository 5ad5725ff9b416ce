// The dialogs' FileTypes parser and the save-extension rule on arbitrary text: no fault, pairs or nothing,
// and a name that has an extension is never changed.
#include "CoreMinimal.h"
#include "FileTypeFilters.h"
#include "Misc/Paths.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	// UTF-16 code units, so that "|", ";", "*" and any other character (lone surrogates too) are reachable.
	std::u16string Units;
	for (size_t I = 0; I + 1 < Size; I += 2) Units.push_back(char16_t(Data[I] | (Data[I + 1] << 8)));
	const FString Input{Units};

	// The input's first line is the FileTypes text, the rest a chosen path.
	int32 Break = INDEX_NONE;
	const FString FileTypes = Input.FindChar('\n', Break) ? Input.Left(Break) : Input;
	const FString Path = Break == INDEX_NONE ? FString() : Input.Mid(Break + 1);

	const TArray<FileSystemLibrary::FFileTypeFilter> Filters = FileSystemLibrary::ParseFileTypes(FileTypes);
	TArray<FString> Parts;
	FileTypes.ParseIntoArray(Parts, TEXT("|"), true);
	if (Parts.Num() % 2 != 0 && Filters.Num() != 0) std::abort();
	if (Parts.Num() % 2 == 0 && Filters.Num() * 2 != Parts.Num()) std::abort();
	for (const FileSystemLibrary::FFileTypeFilter& Filter : Filters)
	{
		if (Filter.Description.IsEmpty() || Filter.Pattern.IsEmpty()) std::abort();
		const FString Saved = FileSystemLibrary::ApplySaveExtension(Path, Filter.Pattern);
		if (!FPaths::GetExtension(FPaths::GetCleanFilename(Path)).IsEmpty() && !Saved.EndsWith(FPaths::GetCleanFilename(Path), ESearchCase::CaseSensitive))
		{
			std::abort();
		}
	}
	return 0;
}
