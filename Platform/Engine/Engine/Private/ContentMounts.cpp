#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "UObject/SoftObjectPath.h"

namespace
{
// The engine mounts the project's content as "/Game/" and each enabled plug-in's as "/<Plugin>/", on first load.
void MountContent()
{
	FContentLoading::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		if (Plugin->CanContainContent()) FContentLoading::RegisterMountPoint(Plugin->GetMountedAssetPath(), Plugin->GetContentDir());
	}
}

struct FRegisterContentMounts
{
	FRegisterContentMounts() { FContentLoading::SetMountInitializer(&MountContent); }
} GRegisterContentMounts;
} // namespace
