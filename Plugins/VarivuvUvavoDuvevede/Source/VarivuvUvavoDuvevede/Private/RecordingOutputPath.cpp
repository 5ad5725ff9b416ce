/*
 * Turns recording names into absolute paths with a prepared folder, and finds unused time-stamped
 * names.
 */
#include "RecordingOutputPath.h"

#include "HAL/FileManager.h"
#include "Misc/DateTime.h"
#include "Misc/Paths.h"

FString WithRecordingEnding(const FString& Name, const TCHAR* Ending)
{
	// "Clip.MP4" stays as it is; "Clip" with ending "_a.mp4" becomes "Clip_a.mp4".
	return Name.EndsWith(TEXT(".mp4"), ESearchCase::IgnoreCase) ? Name : Name + Ending;
}

bool PrepareOutputPath(FString& Path, const TCHAR* Ending)
{
	IFileManager& FileManager = IFileManager::Get();
	// Path is rewritten before the folder is checked, so the caller sees the full path on failure
	// too.
	Path = FileManager.ConvertToAbsolutePathForExternalAppForWrite(*WithRecordingEnding(Path, Ending));
	const FString Folder = FPaths::GetPath(Path);
	if (!FileManager.DirectoryExists(*Folder))
	{
		return FileManager.MakeDirectory(*Folder, true);
	}
	return !FileManager.GetStatData(*Folder).bIsReadOnly;
}

FString MakeAutomaticOutputName()
{
	const FString Stamped = FPaths::ProjectSavedDir() / FDateTime::Now().ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
	IFileManager& FileManager = IFileManager::Get();
	FString Name = Stamped;
	// Tests the name with ".mp4" added, but the result carries no ending.
	for (int32 Suffix = 2; FileManager.FileExists(*FileManager.ConvertToAbsolutePathForExternalAppForWrite(*(Name + TEXT(".mp4")))); ++Suffix)
	{
		Name = FString::Printf(TEXT("%s_%d"), *Stamped, Suffix);
	}
	return Name;
}
