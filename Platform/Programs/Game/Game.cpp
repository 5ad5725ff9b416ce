// The game program: boots the engine loop with the project's modules and plug-ins, runs frames and shuts down.
//   Game [-frames=N] [engine switches...]
#include "CoreMinimal.h"
#include "Interfaces/IPluginManager.h"
#include "LaunchEngineLoop.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Modules/ModuleManager.h"

#include <cstdio>

int main(int argc, char** argv)
{
	const FString CommandLine = FCommandLine::BuildFromArgV(TEXT(""), argc, argv, TEXT(""));
	GEngineLoop.PreInit(*CommandLine);
	GEngineLoop.Init();

	std::printf("Project: %s\n", TCHAR_TO_UTF8(FApp::GetProjectName()));
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		std::printf("Plug-in: %s (%s)\n", TCHAR_TO_UTF8(*Plugin->GetName()), TCHAR_TO_UTF8(*Plugin->GetBaseDir()));
	}
	for (const FName& Name : FModuleManager::Get().GetLoadedModules())
	{
		std::printf("Module: %s\n", TCHAR_TO_UTF8(*Name.ToString()));
	}

	int32 Frames = 10;
	FParse::Value(FCommandLine::Get(), TEXT("-frames="), Frames);
	for (int32 Frame = 0; Frame < Frames && !IsEngineExitRequested(); ++Frame)
	{
		GEngineLoop.Tick();
	}
	std::printf("Ran %d frames.\n", Frames);
	GEngineLoop.Exit();
	std::printf("Shut down.\n");
	return 0;
}
