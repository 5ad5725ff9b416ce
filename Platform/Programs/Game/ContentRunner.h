// UContentRunner: runs content given as text, the way a level's scripts would drive the engine: reflected calls
// by name with named arguments, and waits. Each call prints its return value and out parameters.
//
// One step a line (or separated by ";"), "#" starts a comment:
//   <Target>.<Function> [Name=Value ...]   Target: a class (engine subsystem, or a library of static functions)
//                                          or an object of the level by its name. Object arguments name an
//                                          object the same way. An unset latent-action parameter resumes this
//                                          runner; an unset world context is the level's world.
//   wait frames=<N> | wait seconds=<S>
//   waitevent <Target>.<Event> [timeout=<S>]   until the multicast event fires (bound when the step starts)
//   waitlatent [timeout=<S>]                   until every latent call made so far has resumed
// A value in double quotes keeps its spaces, ";" and "#"; a quote left open is an error. The numbers of waits are
// finite and not negative (NaN or infinity would wait for ever).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "ContentRunner.generated.h"

class UWorld;

UCLASS()
class UContentRunner : public UObject
{
	GENERATED_BODY()

public:
	// False (with Error set) when a line cannot be read; nothing runs then.
	bool Load(const FString& Content, FString& Error);
	void SetWorld(UWorld* InWorld) { World = InWorld; }

	// Game thread, once per frame: runs steps until one has to wait. False once the content has ended.
	bool Tick(double DeltaSeconds);
	bool HasFailed() const { return bFailed; }

	// Resolves an object named in content: a subsystem or class default object by class name, else an object of
	// the level by name. Null when none fits Class.
	UObject* ResolveObject(const FString& Name, UClass* Class) const;

	UFUNCTION()
	void OnLatentResumed(int32 Linkage);

	UFUNCTION()
	void OnWatchedEvent();

private:
	struct FStep
	{
		enum class EKind : uint8 { Call, WaitFrames, WaitSeconds, WaitEvent, WaitLatent };
		EKind Kind = EKind::Call;
		FString Target;
		FString Member;
		TArray<TPair<FString, FString>> Arguments;
		double Amount = 0;
		double Timeout = 60.0;
		int32 Line = 0;
	};
	bool ParseLine(const FString& Text, int32 Line, FString& Error);
	// Runs a call step; false when it could not be made.
	bool RunCall(const FStep& Step);
	bool BeginWaitEvent(const FStep& Step);
	void Fail(const FStep& Step, const FString& Message);

	TArray<FStep> Steps;
	int32 Current = 0;
	// Progress of the step that waits.
	bool bStepStarted = false;
	double Waited = 0;
	int32 FramesWaited = 0;
	int32 EventsSeen = 0;
	int32 EventsAtStart = 0;

	UWorld* World = nullptr;
	int32 NextLinkage = 1;
	TArray<int32> PendingLatent;
	bool bFailed = false;
};
