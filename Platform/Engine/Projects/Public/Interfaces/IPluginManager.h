// IPluginManager: the plug-ins of the project, found from their .uplugin descriptors under Plugins/.
#pragma once

#include "CoreMinimal.h"

class IPlugin
{
public:
	virtual ~IPlugin() = default;
	virtual const FString& GetName() const = 0;
	virtual const FString& GetFriendlyName() const = 0;
	// The plug-in's folder (where its .uplugin lies), without a trailing "/".
	virtual const FString& GetBaseDir() const = 0;
	virtual FString GetContentDir() const = 0;
	virtual const FString& GetDescriptorFileName() const = 0;
	// "/<Name>/" when the plug-in has content.
	virtual FString GetMountedAssetPath() const = 0;
	virtual bool CanContainContent() const = 0;
	virtual bool IsEnabled() const = 0;
	virtual TArray<FString> GetModuleNames() const = 0;
};

class PROJECTS_API IPluginManager
{
public:
	static IPluginManager& Get();
	virtual ~IPluginManager() = default;
	virtual TSharedPtr<IPlugin> FindPlugin(const FString& Name) = 0;
	virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() = 0;
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() = 0;
	// Reads the descriptors again (after the project folder changed).
	virtual void RefreshPluginsList() = 0;
};
