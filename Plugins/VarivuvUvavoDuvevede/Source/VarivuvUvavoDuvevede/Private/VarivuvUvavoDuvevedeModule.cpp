/*
 * Puts the plugin's Windows x64 library folder on the DLL search path while the module is loaded;
 * startup pushes it and shutdown pops the same string.
 */
#include "VarivuvUvavoDuvevedeModule.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

namespace
{
// Lives until static destruction: the folder that StartupModule pushed and ShutdownModule pops.
FString GLibraryDirectory;
} // namespace

void FVarivuvUvavoDuvevedeModule::StartupModule()
{
	const FString BaseDir = IPluginManager::Get().FindPlugin(TEXT("VarivuvUvavoDuvevede"))->GetBaseDir();
	GLibraryDirectory = FPaths::Combine(*BaseDir, TEXT("Source/ThirdParty/VarivuvUvavoDuvevedeLibrary/lib/Windows/x64"));
	// The push has to come before anything loads a library from this folder by its bare name.
	FPlatformProcess::PushDllDirectory(*GLibraryDirectory);
}

void FVarivuvUvavoDuvevedeModule::ShutdownModule()
{
	FPlatformProcess::PopDllDirectory(*GLibraryDirectory);
}

IMPLEMENT_MODULE(FVarivuvUvavoDuvevedeModule, VarivuvUvavoDuvevede)
