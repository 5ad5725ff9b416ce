/*
 * Parses ini text into sections, keys and lists of values, and answers typed lookups on them.
 * InitializeConfigSystem loads the Engine and Game defaults, lays the command line overrides over
 * them and then publishes the instance through GConfig, so the project paths and the command line
 * must be set before it runs. The single-value getters go through GetString, which takes the last
 * value of a key, while GetArray copies the whole list. Changes stay in memory.
 */
#include "Misc/ConfigCacheIni.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

FConfigCacheIni* GConfig = nullptr;
FString GEngineIni = TEXT("Engine");
FString GGameIni = TEXT("Game");

bool FConfigFile::Load(const FString& Path)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path)) return false;
	ParseText(Text);
	return true;
}

void FConfigFile::ParseText(const FString& Text)
{
	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines, true);
	FString Section;
	for (FString Line : Lines)
	{
		Line.TrimStartAndEndInline();
		if (Line.IsEmpty() || Line.StartsWith(TEXT(";")) || Line.StartsWith(TEXT("#"))) continue;
		if (Line.StartsWith(TEXT("[")) && Line.EndsWith(TEXT("]")))
		{
			Section = Line.Mid(1, Line.Len() - 2);
			// Registers the section even if no key follows, so that DoesSectionExist finds it.
			Sections.FindOrAdd(Section);
			continue;
		}
		FString Key, Value;
		// The split comes before the prefixes are looked at, so a line without '=' is skipped,
		// even one that starts with '!'.
		if (!Line.Split(TEXT("="), &Key, &Value)) continue;
		Key.TrimStartAndEndInline();
		Value = Value.TrimStartAndEnd().TrimQuotes();
		TMap<FString, TArray<FString>>& Keys = Sections.FindOrAdd(Section);
		// The prefix decides what happens to the list: '+' adds a value, '-' removes matching
		// ones, '!' drops the key and no prefix replaces the list. Paths=a, +Paths=b, -Paths=a
		// leaves just b.
		if (Key.StartsWith(TEXT("+")))
		{
			Keys.FindOrAdd(Key.Mid(1)).Add(Value);
		}
		else if (Key.StartsWith(TEXT("-")))
		{
			Keys.FindOrAdd(Key.Mid(1)).Remove(Value);
		}
		else if (Key.StartsWith(TEXT("!")))
		{
			Keys.Remove(Key.Mid(1));
		}
		else
		{
			Keys.FindOrAdd(Key) = {Value};
		}
	}
}

const FString* FConfigFile::Find(const FString& Section, const FString& Key) const
{
	const TMap<FString, TArray<FString>>* Keys = Sections.Find(Section);
	const TArray<FString>* Values = Keys ? Keys->Find(Key) : nullptr;
	// The last value wins, and a list emptied by '-' lines counts as missing. The pointer refers
	// into the map, so use it before the file is changed.
	return Values && Values->Num() > 0 ? &Values->Last() : nullptr;
}

void FConfigFile::SetString(const FString& Section, const FString& Key, const FString& Value)
{
	Sections.FindOrAdd(Section).FindOrAdd(Key) = {Value};
}

void FConfigCacheIni::InitializeConfigSystem()
{
	static FConfigCacheIni Instance;
	// The instance outlives the call, so a second call must drop the earlier files and overrides
	// first.
	Instance.Files.Empty();
	for (const TCHAR* Name : {TEXT("Engine"), TEXT("Game")})
	{
		FConfigFile& File = Instance.Files.FindOrAdd(Name);
		// The result is not checked: without an ini file the entry stays empty and lookups simply
		// find nothing.
		File.Load(FPaths::ProjectConfigDir() + TEXT("Default") + Name + TEXT(".ini"));
	}
	Instance.ApplyCommandLineOverrides(FCommandLine::Get());
	GConfig = &Instance;
}

void FConfigCacheIni::ApplyCommandLineOverrides(const TCHAR* CommandLine)
{
	const TCHAR* Stream = CommandLine;
	FString Token;
	while (FParse::Token(Stream, Token))
	{
		if (!Token.StartsWith(TEXT("-ini:"))) continue;
		TArray<FString> Settings;
		// Skips the five characters of "-ini:". Commas part the settings, so an overriding value
		// cannot contain one.
		Token.Mid(5).ParseIntoArray(Settings, TEXT(","), true);
		for (const FString& Setting : Settings)
		{
			// File:[Section]:Key=Value; the section may itself hold ":" only inside its brackets.
			FString FileName, Rest;
			if (!Setting.Split(TEXT(":"), &FileName, &Rest)) continue;
			const int32 Close = Rest.Find(TEXT("]:"));
			if (!Rest.StartsWith(TEXT("[")) || Close == INDEX_NONE) continue;
			// For Engine:[Core.Log]:Level=2, Rest is "[Core.Log]:Level=2" and Close is 9, so the
			// section is the 8 characters from 1 and the setting starts at 11.
			const FString Section = Rest.Mid(1, Close - 1);
			FString Key, Value;
			if (!Rest.Mid(Close + 2).Split(TEXT("="), &Key, &Value)) continue;
			Files.FindOrAdd(FileName).SetString(Section, Key, Value);
		}
	}
}

FConfigFile* FConfigCacheIni::FindConfigFile(const FString& Filename)
{
	FConfigFile* File = Files.Find(Filename);
	// Reduces a path to the short name used as the key: Config/DefaultEngine.ini becomes
	// DefaultEngine and then Engine. An exact match is preferred.
	return File ? File : Files.Find(FPaths::GetBaseFilename(Filename).Replace(TEXT("Default"), TEXT("")));
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename) const
{
	// FindConfigFile is not const, hence the cast; nothing is modified here.
	const FConfigFile* File = const_cast<FConfigCacheIni*>(this)->FindConfigFile(Filename);
	const FString* Found = File ? File->Find(Section, Key) : nullptr;
	if (!Found) return false;
	Value = *Found;
	return true;
}

bool FConfigCacheIni::GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename) const
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename)) return false;
	// Text that is none of these words is read as a number, so "2" is true, while "0" and "off"
	// are false. Value is untouched if the key is missing.
	Value = Text == TEXT("True") || Text == TEXT("Yes") || Text == TEXT("On") || FCString::Atoi(*Text) != 0;
	return true;
}

bool FConfigCacheIni::GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename) const
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename)) return false;
	Value = FCString::Atoi(*Text);
	return true;
}

bool FConfigCacheIni::GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename) const
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename)) return false;
	Value = FCString::Atof(*Text);
	return true;
}

bool FConfigCacheIni::GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename) const
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename)) return false;
	Value = FCString::Atod(*Text);
	return true;
}

int32 FConfigCacheIni::GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& Value, const FString& Filename) const
{
	const FConfigFile* File = const_cast<FConfigCacheIni*>(this)->FindConfigFile(Filename);
	const TMap<FString, TArray<FString>>* Keys = File ? File->Sections.Find(Section) : nullptr;
	const TArray<FString>* Values = Keys ? Keys->Find(Key) : nullptr;
	// Unlike the single-value getters, this overwrites Value even when the key is missing, leaving
	// it empty.
	Value = Values ? *Values : TArray<FString>();
	return Value.Num();
}

void FConfigCacheIni::SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Filename)
{
	// Uses Filename exactly as given, without the short-name fallback of FindConfigFile, and
	// creates the entry if there is none.
	Files.FindOrAdd(Filename).SetString(Section, Key, Value);
}

bool FConfigCacheIni::DoesSectionExist(const TCHAR* Section, const FString& Filename) const
{
	const FConfigFile* File = const_cast<FConfigCacheIni*>(this)->FindConfigFile(Filename);
	return File && File->Sections.Contains(Section);
}
