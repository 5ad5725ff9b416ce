// The text-file line reader on arbitrary bytes: any file content, with or without a byte-order mark, must read
// without a fault, and what it reads must hold no line breaks and write back to the same lines.
#include "CoreMinimal.h"
#include "FileSystemLibraryBPLibrary.h"
#include "Misc/FileHelper.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
const std::string& ScratchFile()
{
	static const std::string Path = [] {
		std::string Template = (std::filesystem::temp_directory_path() / "zorva-fuzz-lines-XXXXXX").string();
		const int Fd = ::mkstemp(Template.data());
		if (Fd < 0) std::abort();
		::close(Fd);
		return Template;
	}();
	return Path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const std::string& Path = ScratchFile();
	FILE* Out = std::fopen(Path.c_str(), "wb");
	if (!Out) return 0;
	if (Size) std::fwrite(Data, 1, Size, Out);
	std::fclose(Out);

	const FString File(Path);
	TArray<FString> Lines;
	const bool bRead = UFileSystemLibraryBPLibrary::LoadTextFileToStringArray(Lines, File);
	if (!bRead)
	{
		if (Lines.Num() != 0) std::abort();
		return 0;
	}
	if (Lines.Num() == 0) std::abort();
	for (const FString& Line : Lines)
	{
		for (TCHAR C : Line)
		{
			if (C == '\r' || C == '\n' || C == 0) std::abort();
		}
	}

	FString Joined;
	if (!UFileSystemLibraryBPLibrary::LoadTextFileToString(Joined, File)) std::abort();

	// Written back and read again, the lines stay the same.
	if (!UFileSystemLibraryBPLibrary::SaveStringArrayToFile(File, Lines)) std::abort();
	TArray<FString> Again;
	if (!UFileSystemLibraryBPLibrary::LoadTextFileToStringArray(Again, File) || Again.Num() != Lines.Num()) std::abort();
	for (int32 I = 0; I < Lines.Num(); ++I)
	{
		if (!Again[I].Equals(Lines[I], ESearchCase::CaseSensitive)) std::abort();
	}
	return 0;
}
