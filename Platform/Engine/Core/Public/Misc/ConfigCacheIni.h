// GConfig: the engine's configuration. The "Engine" file is the project's Config/DefaultEngine.ini with the
// command line's "-ini:Engine:[Section]:Key=Value" overrides laid over it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"

class CORE_API FConfigFile
{
public:
	// Section -> key -> values in order (a key may repeat, as "+Key=" lines make it).
	TMap<FString, TMap<FString, TArray<FString>>> Sections;
	bool Load(const FString& Path);
	void ParseText(const FString& Text);
	const FString* Find(const FString& Section, const FString& Key) const;
	void SetString(const FString& Section, const FString& Key, const FString& Value);
};

class CORE_API FConfigCacheIni
{
public:
	// Reads the project's configuration files and the command line's overrides again.
	static void InitializeConfigSystem();

	bool GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename) const;
	bool GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename) const;
	bool GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename) const;
	bool GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename) const;
	bool GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename) const;
	int32 GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& Value, const FString& Filename) const;
	void SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Filename);
	bool DoesSectionExist(const TCHAR* Section, const FString& Filename) const;
	FConfigFile* FindConfigFile(const FString& Filename);

	// Parses "-ini:File:[Section]:Key=Value" (several joined by ",") into the loaded files.
	void ApplyCommandLineOverrides(const TCHAR* CommandLine);

private:
	TMap<FString, FConfigFile> Files;
};

CORE_API extern FConfigCacheIni* GConfig;
// The names by which code asks for the configuration files.
CORE_API extern FString GEngineIni;
CORE_API extern FString GGameIni;
