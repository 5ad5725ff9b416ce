// FEngineLoop: boots the engine (configuration, reflection, modules and plug-ins, the engine object and its
// subsystems), runs its frames on the game thread and shuts it down. Tests boot it in process and step it one
// frame at a time with a fixed delta time on a driven clock.
#pragma once

#include "CoreMinimal.h"

class ENGINE_API FEngineLoop
{
public:
	// Command line, configuration, compiled-in types, the plug-in list and the engine's own modules.
	int32 PreInit(const TCHAR* CmdLine);
	// The engine object, the plug-ins' and the project's modules, the engine subsystems.
	int32 Init();
	// One frame: game-thread tasks, the world (timers), tickable objects, then the frame's rendering.
	void Tick();
	// Deinitialises the subsystems, shuts the modules down (last loaded first) and collects garbage.
	void Exit();

	// A fixed frame time in seconds; 0 for real time. With bDriveClock, FPlatformTime follows the frames.
	void SetFixedDeltaTime(double Seconds, bool bDriveClock);
	double GetFixedDeltaTime() const { return FixedDeltaSeconds; }
	// The game thread may tick one frame ahead of the render thread, except on a driven clock, where each frame
	// is rendered before the next begins.
	bool AllowsOneFrameThreadLag() const { return !bDriveClock; }
	bool IsInitialized() const { return bInitialized; }

	// Modules loaded by the last Init, in load order (engine, plug-ins, project).
	TArray<FName> GetLoadedModuleNames() const;
	TArray<FString> GetProjectModuleNames() const;

	// Called on the game thread at the end of each frame to render it (the render thread's frame end hangs here).
	static TMulticastDelegate<void()>& OnRenderFrame();

private:
	double FixedDeltaSeconds = 0;
	bool bDriveClock = false;
	bool bInitialized = false;
	double LastTime = 0;
};

ENGINE_API extern FEngineLoop GEngineLoop;

// Boots the engine for one test and exits it when it goes out of scope.
class ENGINE_API FScopedTestEngine
{
public:
	explicit FScopedTestEngine(const TCHAR* ExtraCommandLine = TEXT(""), double FixedDeltaSeconds = 1.0 / 60.0);
	~FScopedTestEngine();
	void Step(int32 Frames = 1);
	// Steps until Condition holds or MaxFrames pass; true when it held.
	bool StepUntil(const TFunction<bool()>& Condition, int32 MaxFrames = 600);
	UE_NONCOPYABLE(FScopedTestEngine)
};
