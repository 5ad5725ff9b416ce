// File and folder operations, path strings and listing.
#include "FileSystemLibraryBPLibrary.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

namespace
{
IPlatformFile& PlatformFile() { return FPlatformFileManager::Get().GetPlatformFile(); }

// Path made absolute as the platform file reads it (relative to the working folder, "\\" as a separator), cut
// into its parts; nothing is collapsed yet.
TArray<FString> AbsoluteParts(const FString& Path)
{
	FString Slashed = Path;
	Slashed.ReplaceCharInline('\\', '/');
	if (!Slashed.StartsWith(TEXT("/")))
	{
		FString WorkingFolder = FPlatformProcess::GetCurrentWorkingDirectory();
		WorkingFolder.ReplaceCharInline('\\', '/');
		Slashed = WorkingFolder + TEXT("/") + Slashed;
	}
	TArray<FString> Parts;
	Slashed.ParseIntoArray(Parts, TEXT("/"), true);
	return Parts;
}

// Parts joined into one absolute path with "." and ".." taken out.
FString CollapsedPath(const TArray<FString>& Parts)
{
	TArray<FString> Kept;
	for (const FString& Part : Parts)
	{
		if (Part == TEXT(".")) continue;
		if (Part == TEXT(".."))
		{
			// Above the root is the root, as the file system has it.
			if (Kept.Num() > 0) Kept.Pop();
			continue;
		}
		Kept.Add(Part);
	}
	return TEXT("/") + FString::Join(Kept, TEXT("/"));
}

// What Path leads to on disk: links resolved wherever the path exists, so that two names of one folder (one
// through a link) compare equal. Of a path that does not exist yet, the longest part that does is resolved and
// the rest joined on as written: nothing below a missing name can be a link.
FString ResolvedPath(const FString& Path)
{
	IPlatformFile& File = PlatformFile();
	TArray<FString> Parts = AbsoluteParts(Path);
	for (int32 Existing = Parts.Num(); Existing > 0; --Existing)
	{
		TArray<FString> Head(Parts.GetData(), Existing);
		const FString Prefix = TEXT("/") + FString::Join(Head, TEXT("/"));
		if (!File.DirectoryExists(*Prefix) && !File.FileExists(*Prefix)) continue;
		TArray<FString> Resolved;
		File.GetFilenameOnDisk(*Prefix).ParseIntoArray(Resolved, TEXT("/"), true);
		for (int32 Index = Existing; Index < Parts.Num(); ++Index) Resolved.Add(Parts[Index]);
		return CollapsedPath(Resolved);
	}
	return CollapsedPath(Parts);
}

// Whether Inner is Outer itself or lies inside it; both resolved.
bool IsSameOrInside(const FString& Inner, const FString& Outer)
{
	if (Inner == Outer) return true;
	const FString Prefix = Outer.EndsWith(TEXT("/")) ? Outer : Outer + TEXT("/");
	return Inner.StartsWith(Prefix, ESearchCase::CaseSensitive);
}

// A folder whose removal would take the root, the working folder or a folder around it with it.
bool IsProtectedFolder(const FString& PathToDirectory)
{
	// The platform file reads the empty path as the working folder.
	if (PathToDirectory.IsEmpty()) return true;
	const FString Resolved = ResolvedPath(PathToDirectory);
	return Resolved == TEXT("/") || IsSameOrInside(ResolvedPath(FPlatformProcess::GetCurrentWorkingDirectory()), Resolved);
}

bool StatPath(const FString& Path, FPathProperties& Out)
{
	IPlatformFile& File = PlatformFile();
	if (!File.DirectoryExists(*Path) && !File.FileExists(*Path)) return false;
	const FFileStatData Stat = File.GetStatData(*Path);
	Out.CreationDate = Stat.CreationTime;
	Out.AccessDate = Stat.AccessTime;
	Out.ModificationDate = Stat.ModificationTime;
	Out.FileSizeBytes = int32(uint32(uint64(Stat.FileSize) & 0xffffffffu));
	Out.isDirectory = Stat.bIsDirectory;
	Out.isReadOnly = Stat.bIsReadOnly;
	return true;
}

bool ListFiles(TArray<FString>& Files, const FString& PathToDirectory, const FString& ExtensionFilter, bool bOnlyFilenames, bool bRecursive)
{
	IPlatformFile& File = PlatformFile();
	if (!File.DirectoryExists(*PathToDirectory)) return false;
	TArray<FString> Found;
	if (bRecursive)
	{
		File.FindFilesRecursively(Found, *PathToDirectory, *ExtensionFilter);
	}
	else
	{
		File.FindFiles(Found, *PathToDirectory, *ExtensionFilter);
	}
	if (Found.Num() == 0) return false;
	if (bOnlyFilenames)
	{
		for (FString& Entry : Found) Entry = FPaths::GetBaseFilename(Entry, true);
	}
	Files = MoveTemp(Found);
	return true;
}
} // namespace

bool UFileSystemLibraryBPLibrary::VerifyFile(FString PathToFile) { return PlatformFile().FileExists(*PathToFile); }

bool UFileSystemLibraryBPLibrary::VerifyDirectory(FString PathToDirectory) { return PlatformFile().DirectoryExists(*PathToDirectory); }

bool UFileSystemLibraryBPLibrary::VerifyAndCreateDirectory(FString PathToDirectory, bool CreateDirectory)
{
	IPlatformFile& File = PlatformFile();
	if (File.DirectoryExists(*PathToDirectory)) return true;
	if (!CreateDirectory) return false;
	File.CreateDirectoryTree(*PathToDirectory);
	return File.DirectoryExists(*PathToDirectory);
}

bool UFileSystemLibraryBPLibrary::CopyFile(FString PathToFile, FString DestinationFilePath)
{
	IPlatformFile& File = PlatformFile();
	if (!File.FileExists(*PathToFile)) return false;
	// The platform's copy refuses a target that is the source itself, under any name or through any link.
	return File.CopyFile(*DestinationFilePath, *PathToFile, EPlatformFileRead::AllowWrite, EPlatformFileWrite::AllowRead);
}

bool UFileSystemLibraryBPLibrary::MoveFile(FString PathToFile, FString DestinationFilePath)
{
	IPlatformFile& File = PlatformFile();
	if (!File.FileExists(*PathToFile)) return false;
	return File.MoveFile(*DestinationFilePath, *PathToFile);
}

bool UFileSystemLibraryBPLibrary::RenameFile(FString PathToFile, FString NewFileName)
{
	IPlatformFile& File = PlatformFile();
	if (!File.FileExists(*PathToFile)) return false;
	const FString Destination = FPaths::GetPath(PathToFile) + TEXT("\\") + NewFileName;
	return File.MoveFile(*Destination, *PathToFile);
}

bool UFileSystemLibraryBPLibrary::DeleteFile(FString PathToFile)
{
	IPlatformFile& File = PlatformFile();
	if (!File.FileExists(*PathToFile)) return false;
	return File.DeleteFile(*PathToFile);
}

bool UFileSystemLibraryBPLibrary::DeleteDirectory(FString PathToDirectory)
{
	// Emptying the root, the working folder or a folder that holds it is never what content meant.
	if (IsProtectedFolder(PathToDirectory)) return false;
	IPlatformFile& File = PlatformFile();
	if (!File.DirectoryExists(*PathToDirectory)) return false;
	return File.DeleteDirectoryRecursively(*PathToDirectory);
}

bool UFileSystemLibraryBPLibrary::CopyDirectory(FString PathToDirectory, FString NewPathToDirectory, bool AllowOvewrite)
{
	IPlatformFile& File = PlatformFile();
	if (!File.DirectoryExists(*PathToDirectory)) return false;
	// A copy into the folder itself or below it would copy its own copies again, without end; onto itself it
	// copies each file onto itself. Refused before anything is made.
	if (IsSameOrInside(ResolvedPath(NewPathToDirectory), ResolvedPath(PathToDirectory))) return false;
	if (!File.DirectoryExists(*NewPathToDirectory))
	{
		File.CreateDirectoryTree(*NewPathToDirectory);
		if (!File.DirectoryExists(*NewPathToDirectory)) return false;
	}
	return File.CopyDirectoryTree(*NewPathToDirectory, *PathToDirectory, AllowOvewrite);
}

bool UFileSystemLibraryBPLibrary::MoveDirectory(FString PathToDirectory, FString NewPathToDirectory, bool AllowOvewrite)
{
	// Refused before the copy, so that nothing is copied either: the delete step would take a folder it must
	// not (the working folder). A move onto or into itself the copy refuses, before the delete could take the
	// only copy.
	if (IsProtectedFolder(PathToDirectory)) return false;
	if (!CopyDirectory(PathToDirectory, NewPathToDirectory, AllowOvewrite)) return false;
	return DeleteDirectory(PathToDirectory);
}

bool UFileSystemLibraryBPLibrary::GetFileOrDirectoryProperties(FPathProperties& Properties, FString Path)
{
	FPathProperties Found;
	if (!StatPath(Path, Found)) return false;
	Properties = Found;
	return true;
}

bool UFileSystemLibraryBPLibrary::GetFileOrDirectorySize(int32& FileSizeBytes, FString Path)
{
	FPathProperties Found;
	if (!StatPath(Path, Found)) return false;
	FileSizeBytes = Found.FileSizeBytes;
	return true;
}

FString UFileSystemLibraryBPLibrary::GetFileExtension(FString Path) { return FPaths::GetExtension(Path, false); }

FString UFileSystemLibraryBPLibrary::GetFileName(FString Path, bool IncludeExtension)
{
	return IncludeExtension ? FPaths::GetCleanFilename(Path) : FPaths::GetBaseFilename(Path, true);
}

FString UFileSystemLibraryBPLibrary::GetFilePath(FString Path) { return FPaths::GetPath(Path); }

bool UFileSystemLibraryBPLibrary::GetFilesInDirectory(TArray<FString>& Files, FString PathToDirectory, FString ExtensionFilter, bool OnlyReturnFilenames)
{
	return ListFiles(Files, PathToDirectory, ExtensionFilter, OnlyReturnFilenames, false);
}

bool UFileSystemLibraryBPLibrary::GetFilesRecursivelyInDirectory(TArray<FString>& Files, FString PathToDirectory, FString ExtensionFilter, bool OnlyReturnFilenames)
{
	return ListFiles(Files, PathToDirectory, ExtensionFilter, OnlyReturnFilenames, true);
}
