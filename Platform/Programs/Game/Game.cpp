// The game program: boots the engine loop with the project's modules and plug-ins, runs content and shuts down.
//   Game [-level=Demo|Sync] [-content="<steps>"] [-contentfile=<path>] [-frames=N] [-fps=N] [engine switches...]
// Content steps are described in ContentRunner.h. Without content the program runs N frames (10). Frames are
// presented at a steady N per second (-fps, 60 without it), as on a display; -fps=0 runs them unlimited.
#include "CoreMinimal.h"
#include "ContentRunner.h"
#include "DemoLevel.h"
#include "SyncLevel.h"
#include "Engine/Engine.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "LaunchEngineLoop.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "UObject/ReflectedCall.h"
#include "UObject/UObjectGlobals.h"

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

	int32 ExitCode = 0;
	UWorld* World = GEngine->GetGameWorld();
	TUniquePtr<FDemoLevel> Level;
	TUniquePtr<FSyncLevel> SyncLevel;
	FString LevelName;
	if (FParse::Value(FCommandLine::Get(), TEXT("-level="), LevelName))
	{
		if (LevelName == TEXT("Demo"))
		{
			Level = MakeUnique<FDemoLevel>(World);
			std::printf("Level: Demo\n");
		}
		else if (LevelName == TEXT("Sync"))
		{
			SyncLevel = MakeUnique<FSyncLevel>(World);
			std::printf("Level: Sync\n");
		}
		else
		{
			std::printf("error: no level %s\n", TCHAR_TO_UTF8(*LevelName));
			ExitCode = 1;
		}
	}

	FString Content, ContentFile;
	FParse::Value(FCommandLine::Get(), TEXT("-content="), Content, false);
	if (FParse::Value(FCommandLine::Get(), TEXT("-contentfile="), ContentFile))
	{
		FString FromFile;
		if (!FFileHelper::LoadFileToString(FromFile, *ContentFile))
		{
			std::printf("error: cannot read %s\n", TCHAR_TO_UTF8(*ContentFile));
			ExitCode = 1;
		}
		Content = FromFile + TEXT("\n") + Content;
	}

	UContentRunner* Runner = NewObject<UContentRunner>(GetTransientPackage(), UContentRunner::StaticClass(), FName(TEXT("ContentRunner")));
	Runner->AddToRoot();
	Runner->SetWorld(World);
	FObjectTextResolver::Get() = [Runner](const FString& Name, UClass* Class) { return Runner->ResolveObject(Name, Class); };
	FString Error;
	const bool bHasContent = !Content.TrimStartAndEnd().IsEmpty();
	if (ExitCode == 0 && bHasContent && !Runner->Load(Content, Error))
	{
		std::printf("error: %s\n", TCHAR_TO_UTF8(*Error));
		ExitCode = 1;
	}

	// Real time, paced to the frame rate: the render thread, the audio device and recordings run in real time.
	int32 FramesPerSecond = 60;
	FParse::Value(FCommandLine::Get(), TEXT("-fps="), FramesPerSecond);
	const bool bPaced = FramesPerSecond > 0;
	const double FrameSeconds = bPaced ? 1.0 / FramesPerSecond : 0.0;
	int32 Frames = 10;
	FParse::Value(FCommandLine::Get(), TEXT("-frames="), Frames);
	int32 Ran = 0;
	double NextFrame = FPlatformTime::Seconds();
	double LastFrame = NextFrame;
	while (ExitCode == 0 && !IsEngineExitRequested())
	{
		const double Now = FPlatformTime::Seconds();
		if (bHasContent)
		{
			if (!Runner->Tick(Now - LastFrame)) break;
		}
		else if (Ran >= Frames)
		{
			break;
		}
		LastFrame = Now;
		GEngineLoop.Tick();
		++Ran;
		if (!bPaced) continue;
		// The next frame is due one frame after this one was, not after it ended; a frame that overruns by a
		// long way starts the schedule again instead of being chased by a burst of frames.
		NextFrame += FrameSeconds;
		const double Wait = NextFrame - FPlatformTime::Seconds();
		if (Wait > 0)
		{
			FPlatformProcess::Sleep(float(Wait));
		}
		else if (Wait < -0.25)
		{
			NextFrame = FPlatformTime::Seconds();
		}
	}
	if (Runner->HasFailed()) ExitCode = 1;
	std::printf("Ran %d frames.\n", Ran);

	FObjectTextResolver::Get() = nullptr;
	Level.reset();
	SyncLevel.reset();
	Runner->RemoveFromRoot();
	GEngineLoop.Exit();
	std::printf("Shut down.\n");
	return ExitCode;
}
