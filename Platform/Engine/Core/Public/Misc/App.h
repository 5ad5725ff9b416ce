#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

// The project-name record. Its built-in value is "UnrealGame"; a game executable's primary module
// writes its project's name into it at static initialisation.
CORE_API extern TCHAR GInternalProjectName[64];

struct CORE_API FApp
{
	static const TCHAR* GetProjectName() { return GInternalProjectName; }
	static void SetProjectName(const TCHAR* InProjectName);
	static bool HasProjectName();
	static FString GetBuildVersion() { return TEXT("5.6.0"); }
	static double GetDeltaTime();
	static void SetDeltaTime(double Seconds);
	static double GetCurrentTime();
	static void SetCurrentTime(double Seconds);
	static bool IsGame() { return true; }
	static bool CanEverRender() { return true; }
};
