/*
 * Finds the project's plug-ins by scanning its plug-in folder for .uplugin files, and reads the
 * few fields it needs with plain text searches. The scan runs at the first query and its result is
 * kept until a refresh. One mutex guards the list, and it is taken before a scan can start. The
 * reader of module names also works without the manager, on descriptor text that a caller passes
 * in.
 */
#include "Interfaces/IPluginManager.h"
#include "ModuleDescriptor.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <mutex>

namespace
{
// The few descriptor fields the platform needs, read without a full JSON parser: "Key": value.
FString ReadJsonValue(const FString& Json, const TCHAR* Key)
{
	// The quotes are part of the search, so Name does not match inside "FriendlyName".
	const FString Quoted = FString(TEXT("\"")) + Key + TEXT("\"");
	int32 At = Json.Find(Quoted, ESearchCase::CaseSensitive);
	if (At == INDEX_NONE) return FString();
	At = Json.Find(TEXT(":"), ESearchCase::CaseSensitive, ESearchDir::FromStart, At + Quoted.Len());
	if (At == INDEX_NONE) return FString();
	int32 I = At + 1;
	while (I < Json.Len() && FChar::IsWhitespace(Json[I])) ++I;
	if (I < Json.Len() && Json[I] == '"')
	{
		FString Value;
		for (++I; I < Json.Len() && Json[I] != '"'; ++I)
		{
			// The backslash is dropped and the character after it kept, so an escaped quote does
			// not end the value: say \"hi\" comes out as say "hi".
			if (Json[I] == '\\' && I + 1 < Json.Len()) ++I;
			Value += Json[I];
		}
		return Value;
	}
	// An unquoted value such as true or -1.5 ends at the first other character; an object or array
	// gives an empty string.
	FString Value;
	while (I < Json.Len() && (FChar::IsAlnum(Json[I]) || Json[I] == '.' || Json[I] == '-')) Value += Json[I++];
	return Value;
}


class FPlugin final : public IPlugin
{
public:
	FPlugin(const FString& InDescriptor, const FString& Json)
		: Descriptor(InDescriptor), BaseDir(FPaths::GetPath(InDescriptor)), Name(FPaths::GetBaseFilename(InDescriptor)),
		  FriendlyName(ReadJsonValue(Json, TEXT("FriendlyName"))), bCanContainContent(ReadJsonValue(Json, TEXT("CanContainContent")) == TEXT("true")),
		  Modules(ReadDescriptorModuleNames(Json))
	{
	}
	const FString& GetName() const override { return Name; }
	const FString& GetFriendlyName() const override { return FriendlyName; }
	const FString& GetBaseDir() const override { return BaseDir; }
	FString GetContentDir() const override { return BaseDir / TEXT("Content"); }
	const FString& GetDescriptorFileName() const override { return Descriptor; }
	FString GetMountedAssetPath() const override { return FString(TEXT("/")) + Name + TEXT("/"); }
	bool CanContainContent() const override { return bCanContainContent; }
	bool IsEnabled() const override { return true; }
	TArray<FString> GetModuleNames() const override { return Modules; }
private:
	FString Descriptor, BaseDir, Name, FriendlyName;
	bool bCanContainContent;
	TArray<FString> Modules;
};

class FPluginManager final : public IPluginManager
{
public:
	TSharedPtr<IPlugin> FindPlugin(const FString& Name) override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Discover();
		for (const TSharedRef<IPlugin>& Plugin : Plugins)
		{
			if (Plugin->GetName() == Name) return Plugin.ToSharedPtr();
		}
		return nullptr;
	}
	TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Discover();
		// Returned by value, so the caller's list stays intact when a later refresh empties this
		// one.
		return Plugins;
	}
	TArray<TSharedRef<IPlugin>> GetEnabledPlugins() override { return GetDiscoveredPlugins(); }
	void RefreshPluginsList() override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bDiscovered = false;
		Plugins.Empty();
		Discover();
	}

private:
	// The caller must hold Mutex, which is not recursive, so no lock is taken here.
	void Discover()
	{
		if (bDiscovered) return;
		bDiscovered = true;
		TArray<FString> Descriptors;
		IFileManager::Get().FindFilesRecursive(Descriptors, *FPaths::ConvertRelativePathToFull(FPaths::ProjectPluginsDir()), TEXT("*.uplugin"), true, false);
		// Sorted so that the order, and which of two plug-ins with the same name FindPlugin
		// returns, does not depend on the file system.
		Descriptors.Sort();
		for (const FString& Descriptor : Descriptors)
		{
			FString Json;
			if (FFileHelper::LoadFileToString(Json, *Descriptor)) Plugins.Add(MakeShared<FPlugin>(Descriptor, Json));
		}
	}

	std::mutex Mutex;
	bool bDiscovered = false;
	TArray<TSharedRef<IPlugin>> Plugins;
};
} // namespace

IPluginManager& IPluginManager::Get()
{
	static FPluginManager Manager;
	return Manager;
}

TArray<FString> ReadDescriptorModuleNames(const FString& DescriptorJson)
{
	TArray<FString> Names;
	int32 At = DescriptorJson.Find(TEXT("\"Modules\""), ESearchCase::CaseSensitive);
	if (At == INDEX_NONE) return Names;
	const int32 Open = DescriptorJson.Find(TEXT("["), ESearchCase::CaseSensitive, ESearchDir::FromStart, At);
	if (Open == INDEX_NONE) return Names;
	// Only the entries of this array: a project's "Plugins" entries have names too.
	int32 Close = Open;
	// Depth counts nested brackets: for [{"X":[1]}] it goes 1, 2, 1, 0 and the loop stops at the
	// last one. Without a closing bracket the array runs to the end of the text.
	for (int32 Depth = 0; Close < DescriptorJson.Len(); ++Close)
	{
		if (DescriptorJson[Close] == '[') ++Depth;
		if (DescriptorJson[Close] == ']' && --Depth == 0) break;
	}
	const FString Array = DescriptorJson.Mid(Open, Close - Open);
	for (At = Array.Find(TEXT("\"Name\""), ESearchCase::CaseSensitive); At != INDEX_NONE;
		 At = Array.Find(TEXT("\"Name\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, At + 1))
	{
		// The slice starts at the key just found, so the read gives this entry's name and not the
		// first one's.
		Names.Add(ReadJsonValue(Array.Mid(At), TEXT("Name")));
	}
	return Names;
}
