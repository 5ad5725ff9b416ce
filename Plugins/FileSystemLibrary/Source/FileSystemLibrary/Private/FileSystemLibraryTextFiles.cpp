// Text files, line by line, through the engine's file helper.
#include "FileSystemLibraryBPLibrary.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"

namespace
{
// A file counts as read only when it exists and holds at least one line: an empty file is a failure too.
bool ReadLines(const FString& PathToFile, TArray<FString>& OutLines)
{
	if (!FPlatformFileManager::Get().GetPlatformFile().FileExists(*PathToFile)) return false;
	TArray<FString> Lines;
	if (!FFileHelper::LoadFileToStringArray(Lines, *PathToFile) || Lines.Num() == 0) return false;
	OutLines = MoveTemp(Lines);
	return true;
}

// The whole file is replaced only once its new contents are written whole: they go to a file of their own
// beside it, which then takes its place. A write that fails part-way (a full disk) leaves the old file as it was.
bool WriteLines(const FString& PathToFile, const TArray<FString>& Lines)
{
	IPlatformFile& File = FPlatformFileManager::Get().GetPlatformFile();
	// Replacing would get round the protection a read-only file has against being written; a folder is no file.
	if (File.DirectoryExists(*PathToFile) || (File.FileExists(*PathToFile) && File.IsReadOnly(*PathToFile))) return false;
	const FString Temporary = PathToFile + TEXT(".") + FGuid::NewGuid().ToString() + TEXT(".tmp");
	if (!FFileHelper::SaveStringArrayToFile(Lines, *Temporary, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), 0))
	{
		File.DeleteFile(*Temporary);
		return false;
	}
	if (!File.MoveFile(*PathToFile, *Temporary))
	{
		File.DeleteFile(*Temporary);
		return false;
	}
	return true;
}
} // namespace

bool UFileSystemLibraryBPLibrary::LoadTextFileToStringArray(TArray<FString>& FileContent, FString PathToFile)
{
	return ReadLines(PathToFile, FileContent);
}

bool UFileSystemLibraryBPLibrary::LoadTextFileToString(FString& FileContent, FString PathToFile)
{
	TArray<FString> Lines;
	if (!ReadLines(PathToFile, Lines)) return false;
	FString Joined;
	for (const FString& Line : Lines)
	{
		Joined += Line;
		Joined += TEXT("\n");
	}
	FileContent = MoveTemp(Joined);
	return true;
}

bool UFileSystemLibraryBPLibrary::SaveStringArrayToFile(FString PathToFile, TArray<FString> FileContent)
{
	return WriteLines(PathToFile, FileContent);
}

bool UFileSystemLibraryBPLibrary::AppendStringArrayToFile(FString PathToFile, TArray<FString> FileContent, bool AppendFileToStringArray)
{
	TArray<FString> Lines;
	if (!ReadLines(PathToFile, Lines)) return false;
	TArray<FString> Combined;
	if (AppendFileToStringArray)
	{
		Combined = MoveTemp(FileContent);
		Combined.Append(Lines);
	}
	else
	{
		Combined = MoveTemp(Lines);
		Combined.Append(FileContent);
	}
	return WriteLines(PathToFile, Combined);
}

bool UFileSystemLibraryBPLibrary::InsertStringArrayToFile(FString PathToFile, TArray<FString> FileContent, int32 InsertAtIndex)
{
	TArray<FString> Lines;
	if (!ReadLines(PathToFile, Lines)) return false;
	// An index outside the file's lines is refused rather than guessed at; the file stays as it was.
	if (InsertAtIndex < 0 || InsertAtIndex > Lines.Num()) return false;
	Lines.Insert(FileContent, InsertAtIndex);
	return WriteLines(PathToFile, Lines);
}
