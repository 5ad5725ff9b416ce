/*
 * Each getter expands one engine path, which may be relative to the executable's folder, to a full
 * path; it does not check that the folder exists.
 */
#include "ZorvacastDebugLibrary.h"
#include "Misc/Paths.h"

FString UZorvacastDebugLibrary::GetEngineUserDir()
{
	return FPaths::ConvertRelativePathToFull(FPaths::EngineUserDir());
}

FString UZorvacastDebugLibrary::GetGameUserDir()
{
	return FPaths::ConvertRelativePathToFull(FPaths::ProjectUserDir());
}

FString UZorvacastDebugLibrary::GetProjectDir()
{
	return FPaths::ConvertRelativePathToFull(FPaths::ProjectDir());
}

FString UZorvacastDebugLibrary::GetProjectSavedDir()
{
	return FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir());
}
