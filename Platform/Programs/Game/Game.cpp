// The game program: boots the engine loop with the project's modules and plug-ins, runs content and shuts down.
//   Game [-level=Demo|Sync] [-content="<steps>"] [-contentfile=<path>] [-list] [-frames=N] [-fps=N] [engine switches...]
// Content steps are described in ContentRunner.h. Without content the program runs N frames (10). The loop aims
// at N frames per second (-fps, 60 without it), as a display presents them, and keeps that rate when the machine
// can; -fps=0 runs frames unlimited. -list prints what content can call, wait for and name in the loaded level,
// and runs nothing.
#include "CoreMinimal.h"
#include "ContentCatalog.h"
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

#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
volatile std::sig_atomic_t GStopSignal = 0;

// SIGINT and SIGTERM end the program as a normal exit does: the engine is asked to exit, the loop ends and the
// shut-down stops a recording in progress and writes its file whole. A second signal ends the program at once.
void RequestExitOnSignal(int Signal)
{
	GStopSignal = Signal;
	RequestEngineExit(nullptr);
}

void HandleStopSignals()
{
	struct sigaction Action = {};
	Action.sa_handler = RequestExitOnSignal;
	sigemptyset(&Action.sa_mask);
	Action.sa_flags = SA_RESETHAND;
	sigaction(SIGINT, &Action, nullptr);
	sigaction(SIGTERM, &Action, nullptr);
}

// The value of a "-name=value" argument as the shell passed it. Content is taken from its own argument rather
// than from the joined command line, where a quote inside it would end it at its first word.
bool ArgumentValue(int argc, char** argv, const char* Name, FString& OutValue)
{
	const size_t Length = std::strlen(Name);
	for (int I = 1; I < argc; ++I)
	{
		if (std::strncmp(argv[I], Name, Length) == 0)
		{
			OutValue = FString(UTF8_TO_TCHAR(argv[I] + Length));
			return true;
		}
	}
	return false;
}

bool HasSwitch(int argc, char** argv, const char* Switch)
{
	for (int I = 1; I < argc; ++I)
	{
		if (std::strcmp(argv[I], Switch) == 0) return true;
	}
	return false;
}
} // namespace

int main(int argc, char** argv)
{
	HandleStopSignals();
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
	ArgumentValue(argc, argv, "-content=", Content);
	if (ArgumentValue(argc, argv, "-contentfile=", ContentFile))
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
	const bool bList = HasSwitch(argc, argv, "-list");
	if (ExitCode == 0 && bList) std::printf("%s", TCHAR_TO_UTF8(*ContentCatalog::ListEverything(World)));
	const bool bHasContent = !bList && !Content.TrimStartAndEnd().IsEmpty();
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
	while (ExitCode == 0 && !bList && !IsEngineExitRequested())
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
		// The next frame is due one frame after this one was, not after it ended. A frame that overran its slot
		// waits for the next free one, as a display's refresh does, instead of being chased by a burst of frames
		// whose game time would outrun the wall clock's.
		NextFrame += FrameSeconds;
		double Wait = NextFrame - FPlatformTime::Seconds();
		if (Wait < 0)
		{
			const double Missed = std::ceil(-Wait / FrameSeconds);
			NextFrame += Missed * FrameSeconds;
			Wait += Missed * FrameSeconds;
		}
		FPlatformProcess::Sleep(float(Wait));
	}
	if (Runner->HasFailed()) ExitCode = 1;
	if (GStopSignal != 0)
	{
		std::printf("Stopped by signal %d.\n", int(GStopSignal));
		ExitCode = 128 + int(GStopSignal);
	}
	std::printf("Ran %d frames.\n", Ran);

	FObjectTextResolver::Get() = nullptr;
	Runner->Unload();
	Level.reset();
	SyncLevel.reset();
	Runner->RemoveFromRoot();
	GEngineLoop.Exit();
	std::printf("Shut down.\n");
	return ExitCode;
}
