/*
 * Turns the filter text given to a file dialog into description/pattern pairs, and completes a
 * saved file's name from the pattern that was selected.
 */
#include "FileTypeFilters.h"
#include "Misc/Paths.h"

TArray<FileSystemLibrary::FFileTypeFilter> FileSystemLibrary::ParseFileTypes(const FString& FileTypes)
{
	TArray<FString> Parts;
	FileTypes.ParseIntoArray(Parts, TEXT("|"), true);
	TArray<FFileTypeFilter> Filters;
	// "Text|*.txt|Images" has three parts, so even its complete first pair is not used.
	if (Parts.Num() % 2 != 0) return Filters;
	for (int32 I = 0; I + 1 < Parts.Num(); I += 2) Filters.Add({Parts[I], Parts[I + 1]});
	return Filters;
}

FString FileSystemLibrary::ExtensionFromPattern(const FString& Pattern)
{
	TArray<FString> Patterns;
	Pattern.ParseIntoArray(Patterns, TEXT(";"), true);
	if (Patterns.Num() == 0) return FString();
	const FString& Candidate = Patterns[0];
	// Tested before the star rule, which would otherwise give ".*" as the extension.
	if (Candidate.Equals(TEXT("*.*"), ESearchCase::IgnoreCase)) return FString();
	int32 Star = INDEX_NONE;
	if (Candidate.FindChar('*', Star)) return Candidate.Mid(Star + 1);
	return Candidate;
}

FString FileSystemLibrary::ApplySaveExtension(const FString& Path, const FString& Pattern)
{
	const FString Extension = ExtensionFromPattern(Pattern);
	const FString Folder = FPaths::GetPath(Path);
	FString Name = FPaths::GetCleanFilename(Path);
	// With "*.txt", "notes" becomes "notes.txt", while "notes.md" keeps its own extension.
	if (FPaths::GetExtension(Name).IsEmpty() && !Extension.IsEmpty()) Name = FPaths::SetExtension(Name, Extension);
	FString Joined = Folder;
	Joined.PathAppend(*Name, Name.Len());
	return Joined;
}
