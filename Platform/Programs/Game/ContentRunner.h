// UContentRunner: runs content given as text, the way a level's scripts would drive the engine: reflected calls
// by name with named arguments, and waits. Each call prints its return value and out parameters.
//
// One step a line (or separated by ";"), "#" starts a comment:
//   <Target>.<Function> [Name=Value ...]   Target: a class (engine subsystem, or a library of static functions),
//                                          an actor of the level by its name, "<Actor>.<Component>", or a
//                                          value an earlier call gave back ($Name, below). An unset
//                                          latent-action parameter resumes this runner; an unset world context
//                                          is the level's world; any other unset parameter takes its default.
//   wait frames=<N> | wait seconds=<S>
//   waitevent <Target>.<Event> [timeout=<S>]   takes the next occurrence of the multicast event that no earlier
//                                              waitevent took, whether it fired before this line or while the
//                                              line waits: every event a waitevent names is counted from the
//                                              moment the content is loaded, each on its own
//   waitlatent [timeout=<S>]                   until every latent call made so far has resumed
//
// Values:
//   An object parameter takes an object of the level by name (a component may be named by its actor, which
//   gives the actor's first component of that class), "<Actor>.<Component>", a subsystem or class by name, or
//   an object path "/Mount/Folder/Package.Object" (an asset, loaded as a soft object path loads it), or None.
//   "$Name" (the whole value) is what the latest call that gave back a Name gave: its ReturnValue or an out
//   parameter, for example RenderTarget=$ReturnValue. "$Function.Name" is what the latest call of Function gave,
//   for example RenderTarget=$StartCameraPreview.ReturnValue. A value of the same type passes as it is (an
//   object stays that object), any other through its text.
//   A value in double quotes keeps its spaces, ";" and "#" (and a leading "$"); a quote left open is an error.
//   The numbers of waits are finite and not negative (NaN or infinity would wait for ever).
//
// Errors name their line and say what was expected; the program then exits with status 1.
#pragma once

#include "CoreMinimal.h"
#include "ContentCatalog.h"
#include "UObject/Object.h"
#include "ContentRunner.generated.h"

class FMulticastDelegateProperty;
class FProperty;
class FReflectedCall;
class UWorld;

// Counts the broadcasts of one event for the runner.
UCLASS()
class UContentEventCounter : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION()
	void OnFired() { ++Count; }

	int32 Count = 0;
};

UCLASS()
class UContentRunner : public UObject
{
	GENERATED_BODY()

public:
	// False (with Error set) when a line cannot be read or names an event that does not exist; nothing runs then.
	// Binds every event a waitevent names, so it is counted from now on. Set the world first.
	bool Load(const FString& Content, FString& Error);
	// Lets go of the content: unbinds its events and drops the values its calls gave back. Load and the end of
	// the content do it too; call it before the runner goes.
	void Unload();
	void SetWorld(UWorld* InWorld) { World = InWorld; }

	// Game thread, once per frame: runs steps until one has to wait. False once the content has ended.
	bool Tick(double DeltaSeconds);
	bool HasFailed() const { return bFailed; }

	// Resolves an object named in content: a subsystem or class default object by class name, an object path,
	// "<Actor>.<Component>", else an object of the level by name. Null when none fits Class.
	UObject* ResolveObject(const FString& Name, UClass* Class) const;

	void AddReferencedObjects(FReferenceCollector& Collector) override;

	UFUNCTION()
	void OnLatentResumed(int32 Linkage);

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
		// WaitEvent: the event it counts in Events.
		int32 Event = INDEX_NONE;
	};
	// An event a waitevent names, bound while the content is loaded.
	struct FWatchedEvent
	{
		TWeakObjectPtr<UObject> Owner;
		FMulticastDelegateProperty* Property = nullptr;
		UContentEventCounter* Counter = nullptr;
		// Occurrences the waits so far have taken.
		int32 Taken = 0;
	};
	// A value a call gave back (return value or out parameter), kept for "$Name" in later lines.
	struct FKeptValue
	{
		FKeptValue(const FString& InFunction, const FProperty* InProperty, const void* Source);
		FString Function;
		FString Name;
		const FProperty* Property = nullptr;
		ContentCatalog::FTypedValue Value;
		int32 Line = 0;
	};

	bool ParseLine(const FString& Text, int32 Line, FString& Error);
	bool WatchEvent(FStep& Step, FString& Error);
	// Runs a call step; false when it could not be made.
	bool RunCall(const FStep& Step);
	// Sets one argument of Call from its text; false with Why set when the text is no value of the parameter.
	bool SetArgument(FReflectedCall& Call, const FString& Name, const FString& Value, FString& Why) const;
	// The kept value "$Name" or "$Function.Name" names; null when Reference names none.
	const FKeptValue* FindKept(const FString& Reference) const;
	FString DescribeKept() const;
	void KeepResults(const FString& FunctionName, int32 Line, FReflectedCall& Call, const TArray<FProperty*>& Results);
	UObject* ResolveTarget(const FStep& Step, FString& Why) const;
	void Fail(const FStep& Step, const FString& Message);

	TArray<FStep> Steps;
	int32 Current = 0;
	// Progress of the step that waits.
	bool bStepStarted = false;
	double Waited = 0;
	int32 FramesWaited = 0;

	TArray<FWatchedEvent> Events;
	TArray<TUniquePtr<FKeptValue>> Kept;

	UWorld* World = nullptr;
	int32 NextLinkage = 1;
	TArray<int32> PendingLatent;
	bool bFailed = false;
};
