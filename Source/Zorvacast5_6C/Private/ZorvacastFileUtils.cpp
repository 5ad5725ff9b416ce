/*
 * Finds the most recently modified .mp4 directly inside a folder by comparing file times; an empty
 * path or a folder without a match gives an empty string.
 */
#include "ZorvacastFileUtils.h"
#include "HAL/FileManager.h"
#include "Misc/DateTime.h"
#include "Misc/Paths.h"

FString UZorvacastFileUtils::GetLatestMP4InDirectory(const FString& DirectoryPath)
{
	if (DirectoryPath.IsEmpty())
	{
		return FString();
	}

	FString SearchPattern = FPaths::Combine(DirectoryPath, TEXT("*.mp4"));
	FPaths::NormalizeFilename(SearchPattern);

	TArray<FString> FileNames;
	// Yields bare names, so the loop joins the folder on again.
	IFileManager::Get().FindFiles(FileNames, *SearchPattern, /*Files=*/true, /*Directories=*/false);
	if (FileNames.Num() == 0)
	{
		return FString();
	}

	// Zero ticks is also the time a failed stat reports, so such a file is not chosen.
	FDateTime LatestTime(0);
	FString LatestPath;
	for (const FString& FileName : FileNames)
	{
		FString FullPath = FPaths::Combine(DirectoryPath, FileName);
		FPaths::NormalizeFilename(FullPath);
		const FFileStatData Stat = IFileManager::Get().GetStatData(*FullPath);
		// Strictly later: of files with the same time, the one listed first stays.
		if (Stat.ModificationTime > LatestTime)
		{
			LatestTime = Stat.ModificationTime;
			LatestPath = FullPath;
		}
	}

	FPaths::NormalizeFilename(LatestPath);
	return LatestPath;
}
