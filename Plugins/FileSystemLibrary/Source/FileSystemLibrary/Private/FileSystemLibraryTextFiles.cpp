// Text files, line by line, through the engine's file helper.
#include "FileSystemLibraryBPLibrary.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Templates/UniquePtr.h"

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

// Overwrites the file at OnDisk with Bytes where it stands. False with the file as it was when it could not be
// made long enough; Damaged is set when a write failed after its old bytes began to be overwritten.
bool OverwriteInPlace(IPlatformFile& File, const FString& OnDisk, const TArray<uint8>& Bytes, bool& bDamaged)
{
	bDamaged = false;
	TUniquePtr<IFileHandle> Handle(File.OpenWrite(*OnDisk, /*bAppend*/ true, /*bAllowRead*/ true));
	if (!Handle) return false;
	const int64 OldSize = Handle->Size();
	const int64 NewSize = Bytes.Num();
	if (OldSize < 0) return false;
	// Growing first takes every block the new contents need: a full disk fails here, while the old bytes are
	// still untouched, and the file is cut back to them.
	if (NewSize > OldSize && !(Handle->Seek(OldSize) && Handle->Write(Bytes.GetData() + OldSize, NewSize - OldSize) && Handle->Flush(true)))
	{
		Handle->Truncate(OldSize);
		return false;
	}
	const int64 Overlap = NewSize < OldSize ? NewSize : OldSize;
	bDamaged = true;
	if (!Handle->Seek(0) || (Overlap > 0 && !Handle->Write(Bytes.GetData(), Overlap))) return false;
	if (NewSize < OldSize && !Handle->Truncate(NewSize)) return false;
	if (!Handle->Flush(true)) return false;
	bDamaged = false;
	return true;
}

// The whole file gets its new contents only once they are known to be whole on disk: they are written first to a
// file of their own beside it, so that a write that fails part-way (a full disk) leaves the old file as it was.
//
// An existing file is then overwritten in place rather than replaced by that file. A replacement would be a new
// file under the old name: a link to the old one would be left pointing at a name, or be replaced by a plain file;
// the file's other names (hard links) would keep the old contents; and its permissions and owner would be the new
// file's. Overwriting in place keeps all of them, as they belong to the file and not to its name. To keep the
// guarantee above, the file first grows to its new length (see OverwriteInPlace); and should the overwrite itself
// fail or the process end while it runs, the new contents stay whole in the file beside it.
bool WriteLines(const FString& PathToFile, const TArray<FString>& Lines)
{
	IPlatformFile& File = FPlatformFileManager::Get().GetPlatformFile();
	// Writing would get round the protection a read-only file has against being written; a folder is no file.
	if (File.DirectoryExists(*PathToFile) || (File.FileExists(*PathToFile) && File.IsReadOnly(*PathToFile))) return false;
	const bool bExists = File.FileExists(*PathToFile);
	// Beside the file itself, not beside a link to it: on the same disk as the file.
	const FString OnDisk = bExists ? File.GetFilenameOnDisk(*PathToFile) : PathToFile;
	const FString Temporary = OnDisk + TEXT(".") + FGuid::NewGuid().ToString() + TEXT(".tmp");
	if (!FFileHelper::SaveStringArrayToFile(Lines, *Temporary, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), 0))
	{
		File.DeleteFile(*Temporary);
		return false;
	}
	TArray<uint8> Bytes;
	bool bDamaged = false;
	// A new file is made the same way, so that a link to a file not there yet makes that file and stays a link.
	const bool bWritten = FFileHelper::LoadFileToArray(Bytes, *Temporary) && OverwriteInPlace(File, OnDisk, Bytes, bDamaged);
	if (!bWritten && !bDamaged && !bExists)
	{
		// What the failed attempt made, not a link that led to it.
		File.DeleteFile(*File.GetFilenameOnDisk(*PathToFile));
	}
	if (!bDamaged) File.DeleteFile(*Temporary);
	return bWritten;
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
