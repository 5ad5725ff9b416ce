/*
 * Runs the engine's life from start to end: PreInit sets up the command line, config and the
 * engine's own modules, Init creates the engine object and loads plugin and project modules, Tick
 * advances one frame and Exit takes it all down. The calls have to come in that order, and they
 * share the global GEngine and the loop's clock settings. A frame's step is either measured or
 * fixed, and a fixed step can also drive the platform clock. FScopedTestEngine wraps the same
 * sequence in a scope, so that tests can step frames by hand.
 */
#include "LaunchEngineLoop.h"
#include "Async/TaskGraphInterfaces.h"
#include "CoreGlobals.h"
#include "Engine/GameEngine.h"
#include "HAL/FileManager.h"
#include "HAL/RunnableThread.h"
#include "Interfaces/IPluginManager.h"
#include "ModuleDescriptor.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "RHI.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

FEngineLoop GEngineLoop;

TMulticastDelegate<void()>& FEngineLoop::OnRenderFrame()
{
	static TMulticastDelegate<void()> Delegate;
	return Delegate;
}

TArray<FString> FEngineLoop::GetProjectModuleNames() const
{
	FString Json;
	// A project file that cannot be read gives an empty list, so the engine starts without project
	// modules.
	return FFileHelper::LoadFileToString(Json, *FPaths::GetProjectFilePath()) ? ReadDescriptorModuleNames(Json) : TArray<FString>();
}

TArray<FName> FEngineLoop::GetLoadedModuleNames() const { return FModuleManager::Get().GetLoadedModules(); }

int32 FEngineLoop::PreInit(const TCHAR* CmdLine)
{
	FCommandLine::Set(CmdLine);
	GGameThreadId = FPlatformTLS::GetCurrentThreadId();
	ResetEngineExitRequest();
	FConfigCacheIni::InitializeConfigSystem();
	ProcessNewlyLoadedUObjects();
	IPluginManager::Get().RefreshPluginsList();

	// Modules owned by the project or an enabled plugin are held back here; Init loads them once
	// GEngine exists.
	TSet<FString> Owned;
	for (const FString& Name : GetProjectModuleNames()) Owned.Add(Name);
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		for (const FString& Name : Plugin->GetModuleNames()) Owned.Add(Name);
	}
	for (const FName& Name : FModuleManager::Get().GetRegisteredModules())
	{
		if (!Owned.Contains(Name.ToString())) FModuleManager::Get().LoadModule(Name);
	}
	return 0;
}

int32 FEngineLoop::Init()
{
	UGameEngine* Engine = NewObject<UGameEngine>(GetTransientPackage(), UGameEngine::StaticClass(), FName(TEXT("GameEngine")));
	// Keeps the garbage collector from taking the engine; Exit removes it from the root again.
	Engine->AddToRoot();
	GEngine = Engine;
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		for (const FString& Name : Plugin->GetModuleNames()) FModuleManager::Get().LoadModule(FName(Name));
	}
	// The project comes after the plugins, so its modules can use theirs while starting up.
	for (const FString& Name : GetProjectModuleNames()) FModuleManager::Get().LoadModule(FName(Name));
	// Run a second time for the reflected types that the modules loaded just now brought along.
	ProcessNewlyLoadedUObjects();
	// Every code module has its script package, also one without reflected types of its own.
	for (const FName& Name : FModuleManager::Get().GetLoadedModules()) CreatePackage(*(FString(TEXT("/Script/")) + Name.ToString()));
	Engine->Init();
	GIsRunning = true;
	bInitialized = true;
	// Taken last, so the first measured frame does not include the time spent starting up.
	LastTime = FPlatformTime::Seconds();
	return 0;
}

void FEngineLoop::SetFixedDeltaTime(double Seconds, bool bInDriveClock)
{
	FixedDeltaSeconds = Seconds;
	// The clock is driven only with a positive step; a step of 0 leaves the loop on measured time.
	bDriveClock = bInDriveClock && Seconds > 0;
	if (bDriveClock && !FPlatformTime::IsClockDriven()) FPlatformTime::DriveClock(1000.0);
}

void FEngineLoop::Tick()
{
	double Delta;
	if (FixedDeltaSeconds > 0)
	{
		// With a step of 0.02, fifty ticks move a driven clock by one second, however long they
		// really take.
		Delta = FixedDeltaSeconds;
		if (bDriveClock) FPlatformTime::AdvanceClock(Delta);
	}
	else
	{
		const double Now = FPlatformTime::Seconds();
		// A clock that went backwards gives a step of 0 rather than a negative one.
		Delta = FMath::Max(Now - LastTime, 0.0);
		LastTime = Now;
	}
	FApp::SetDeltaTime(Delta);
	FApp::SetCurrentTime(FPlatformTime::Seconds());
	FCoreDelegates::OnBeginFrame.Broadcast();
	// Work queued for the game thread is done before the engine ticks, so the tick already sees
	// its results.
	FTaskGraphInterface::Get().ProcessThreadUntilIdle(ENamedThreads::GameThread);
	if (GEngine) GEngine->Tick(float(Delta));
	OnRenderFrame().Broadcast();
	FCoreDelegates::OnEndFrame.Broadcast();
	++GFrameCounter;
}

void FEngineLoop::Exit()
{
	// Makes a repeated Exit, or one without Init, do nothing.
	if (!bInitialized) return;
	RequestEngineExit(TEXT("Exit"));
	FCoreDelegates::OnEnginePreExit.Broadcast();
	// Work handed to the game thread before the exit still runs.
	FTaskGraphInterface::Get().ProcessThreadUntilIdle(ENamedThreads::GameThread);
	if (GEngine) GEngine->PreExit();
	FCoreDelegates::OnPreExit.Broadcast();
	FModuleManager::Get().UnloadModulesAtShutdown();
	if (GEngine)
	{
		GEngine->RemoveFromRoot();
		GEngine->MarkAsGarbage();
		// Cleared before the collection below, so that nobody reaches the engine through it while
		// it is being freed.
		GEngine = nullptr;
	}
	CollectGarbage();
	// For measurements of real-time runs: pictures a read-back reader lost because it came too late for them.
	if (FParse::Param(FCommandLine::Get(), TEXT("rhistats")))
	{
		std::printf("RHI: %lld read-backs overwritten before they were mapped\n", (long long)FRHICPUDevice::GetOverwrittenReadbacks());
	}
	GIsRunning = false;
	bInitialized = false;
	if (bDriveClock) FPlatformTime::ReleaseClock();
}

// ---- the test engine ----------------------------------------------------------------------------------------

FScopedTestEngine::FScopedTestEngine(const TCHAR* ExtraCommandLine, double FixedDeltaSeconds)
{
	FString CommandLine = FCommandLine::Get();
	if (ExtraCommandLine && *ExtraCommandLine) CommandLine += FString(TEXT(" ")) + ExtraCommandLine;
	// Set before PreInit, so that startup already runs on the driven clock.
	GEngineLoop.SetFixedDeltaTime(FixedDeltaSeconds, true);
	GEngineLoop.PreInit(*CommandLine);
	GEngineLoop.Init();
}

FScopedTestEngine::~FScopedTestEngine() { GEngineLoop.Exit(); }

void FScopedTestEngine::Step(int32 Frames)
{
	for (int32 I = 0; I < Frames; ++I) GEngineLoop.Tick();
}

bool FScopedTestEngine::StepUntil(const TFunction<bool()>& Condition, int32 MaxFrames)
{
	// The condition is tested before each tick and once more after the last: MaxFrames of 3 allows
	// three ticks and four tests.
	for (int32 I = 0; I < MaxFrames; ++I)
	{
		if (Condition()) return true;
		GEngineLoop.Tick();
	}
	return Condition();
}
