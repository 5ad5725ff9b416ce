// IFileManager: the engine's file manager over the active platform file.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "HAL/GenericPlatformFile.h"

class FArchive;

class CORE_API IFileManager
{
public:
	static IFileManager& Get();
	virtual ~IFileManager() = default;

	bool FileExists(const TCHAR* Filename);
	bool DirectoryExists(const TCHAR* InDirectory);
	bool MakeDirectory(const TCHAR* Path, bool Tree = false);
	bool DeleteDirectory(const TCHAR* Path, bool RequireExists = false, bool Tree = false);
	bool Delete(const TCHAR* Filename, bool RequireExists = false, bool EvenReadOnly = false, bool Quiet = false);
	bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false);
	uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false);
	bool IsReadOnly(const TCHAR* Filename);
	int64 FileSize(const TCHAR* Filename);
	FDateTime GetTimeStamp(const TCHAR* Filename);
	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory);
	// Names (without folder) of the files in Directory matching Filename's wildcard form ("*.mp4", "*.*", "*").
	void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories);
	// Names of the files in Directory whose names end with Extension (".mp4" or "mp4"; empty: all).
	void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension = nullptr);
	void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename,
		bool Files, bool Directories, bool bClearFileNames = true);
	// Relative to the executable's folder ("../" steps as needed) when the path lies on the engine's drive; a path
	// with a drive letter is on another drive and stays absolute. Separators become "/" either way.
	FString ConvertToRelativePath(const TCHAR* Filename);
	FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename);
	FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename);
	IFileHandle* CreateFileReader(const TCHAR* Filename);
	IFileHandle* CreateFileWriter(const TCHAR* Filename, bool bAppend = false);
};
