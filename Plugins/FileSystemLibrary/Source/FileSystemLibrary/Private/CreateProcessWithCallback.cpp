/*
 * Launches an external program and broadcasts Completed when it is found to be no longer running.
 * The factory starts the process at once and stores its id in a new node; Activate then begins the
 * polling. Each poll either broadcasts or books another for the next tick through the context
 * object's world.
 */
#include "CreateProcessWithCallback.h"
#include "Engine/World.h"
#include "HAL/PlatformProcess.h"
#include "ProcessLauncher.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

UCreateProcessWithCallback::~UCreateProcessWithCallback() = default;

UCreateProcessWithCallback* UCreateProcessWithCallback::CreateProcessWithCallback(UObject* WorldContextObj, FString PathToExecutable,
	FString Arguments, bool LaunchDetached, bool LaunchedHidden, bool LaunchReallyHidden, int32 PriorityModifier, bool UseWorkingDirectory,
	FString WorkingDirectory)
{
	const int32 StartedId = FileSystemLibrary::StartProcess(PathToExecutable, Arguments, LaunchDetached, LaunchedHidden, LaunchReallyHidden,
		PriorityModifier, UseWorkingDirectory, WorkingDirectory);
	UCreateProcessWithCallback* Node = NewObject<UCreateProcessWithCallback>(GetTransientPackage());
	Node->ProcessID = StartedId;
	Node->WorldContextObj = WorldContextObj;
	return Node;
}

void UCreateProcessWithCallback::Activate()
{
	// An id of 0 ends here, with no poll and no broadcast.
	if (ProcessID == 0) return;
	ScheduleNextPoll();
}

bool UCreateProcessWithCallback::ScheduleNextPoll()
{
	UObject* Context = WorldContextObj.Get();
	UWorld* World = Context ? Context->GetWorld() : nullptr;
	// Without a world there is no timer, so polling stops and Completed is not broadcast.
	if (!World) return false;
	// Bound weakly: a node the garbage collector has taken is simply skipped.
	World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UCreateProcessWithCallback::bIsProcessRunning));
	return true;
}

void UCreateProcessWithCallback::bIsProcessRunning()
{
	// The sign is tested first because the cast would turn a negative id into a large
	// valid-looking one.
	if (ProcessID <= 0 || !FPlatformProcess::IsApplicationRunning(uint32(ProcessID)))
	{
		Completed.Broadcast();
		return;
	}
	ScheduleNextPoll();
}
