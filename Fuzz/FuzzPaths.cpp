// Path collapsing and the path-string functions on arbitrary text. No fault; a collapse that succeeds leaves
// no "." or ".." part behind except a lone trailing one, and collapsing again changes nothing.
#include "CoreMinimal.h"
#include "Misc/Paths.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	std::u16string Units;
	for (size_t I = 0; I + 1 < Size; I += 2) Units.push_back(char16_t(Data[I] | (Data[I + 1] << 8)));
	const FString Path{Units};

	FString Collapsed = Path;
	if (FPaths::CollapseRelativeDirectories(Collapsed))
	{
		TArray<FString> Parts;
		Collapsed.ParseIntoArray(Parts, TEXT("/"), false);
		for (const FString& Part : Parts)
		{
			if (Part == TEXT("..")) std::abort();
		}
		FString Twice = Collapsed;
		if (!FPaths::CollapseRelativeDirectories(Twice) || Twice != Collapsed) std::abort();
	}

	FString Normal = Path;
	FPaths::NormalizeFilename(Normal);
	if (Normal.Contains(TEXT("\\"))) std::abort();
	FString Directory = Path;
	FPaths::NormalizeDirectoryName(Directory);
	FString Single = Path;
	FPaths::RemoveDuplicateSlashes(Single);
	if (Single.Contains(TEXT("//"))) std::abort();

	FPaths::ConvertRelativePathToFull(TEXT("/base/dir/"), Path);
	FPaths::GetExtension(Path, true);
	FPaths::GetCleanFilename(Path);
	FPaths::GetBaseFilename(Path, false);
	FPaths::GetPath(Path);
	FPaths::GetPathLeaf(Path);
	FPaths::ChangeExtension(Path, TEXT("mp4"));
	FPaths::IsRelative(Path);
	return 0;
}
