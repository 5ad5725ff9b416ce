// The asynchronous node that starts a program and fires Completed once the process has ended. It polls once
// per frame through the world's timer manager, for as long as its world context object lives.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintAsyncActionBase.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"
#include "CreateProcessWithCallback.generated.h"

UCLASS()
class FILESYSTEMLIBRARY_API UCreateProcessWithCallback : public UBlueprintAsyncActionBase
{
	GENERATED_BODY()

public:
	DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnCompleted);

	// Fires once, on the game thread, in the frame in which a poll first finds the process gone.
	UPROPERTY(BlueprintAssignable)
	FOnCompleted Completed;

	// Not owned: a destroyed world context stops the node without firing.
	TWeakObjectPtr<UObject> WorldContextObj;

	// The started process's id, or -1 when it could not be started; 0 until the factory fills it.
	int32 ProcessID = 0;

	~UCreateProcessWithCallback() override;

	void Activate() override;

	// Starts the process at once and returns the node that reports its end.
	UFUNCTION(BlueprintCallable, meta = (BlueprintInternalUseOnly = "true", WorldContext = "WorldContextObj"))
	static UCreateProcessWithCallback* CreateProcessWithCallback(UObject* WorldContextObj, FString PathToExecutable, FString Arguments,
		bool LaunchDetached, bool LaunchedHidden, bool LaunchReallyHidden, int32 PriorityModifier, bool UseWorkingDirectory,
		FString WorkingDirectory);

private:
	// One poll; schedules the next one while the process runs.
	UFUNCTION()
	void bIsProcessRunning();

	// False when the world context is gone or has no world.
	bool ScheduleNextPoll();
};
