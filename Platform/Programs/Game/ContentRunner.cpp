/*
 * Runs a text script of function calls and waits against live objects. Load turns the text into
 * Steps once; Tick then works through them from Current, running calls back to back and returning
 * to its caller while a wait is unfinished. RunCall registers latent calls in PendingLatent and
 * BeginWaitEvent subscribes to an event; the callbacks OnLatentResumed and OnWatchedEvent change
 * the state that later ticks test. The first error in a running step sets bFailed, which ends the
 * run.
 */
#include "ContentRunner.h"
#include "Engine/Engine.h"
#include "Engine/LatentActionManager.h"
#include "Engine/World.h"
#include "Misc/CommandLine.h"
#include "Subsystems/EngineSubsystem.h"
#include "UObject/Class.h"
#include "UObject/ReflectedCall.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
void Print(const FString& Text) { std::printf("%s\n", TCHAR_TO_UTF8(*Text)); std::fflush(stdout); }

// Splits Text at each Separator that stands outside double quotes; false when a quote is left open.
bool SplitOutsideQuotes(const FString& Text, TCHAR Separator, TArray<FString>& OutParts)
{
	OutParts.Reset();
	FString Current;
	bool bInQuotes = false;
	for (TCHAR C : Text)
	{
		// The quote stays in the part, so later parsing still sees it: a;b="x;y" split at
		// semicolons gives a and b="x;y".
		if (C == '"') bInQuotes = !bInQuotes;
		if (C == Separator && !bInQuotes)
		{
			OutParts.Add(MoveTemp(Current));
			Current.Reset();
			continue;
		}
		Current.AppendChar(C);
	}
	// Added even when empty, so callers can rely on at least one part.
	OutParts.Add(MoveTemp(Current));
	return !bInQuotes;
}

// The whole of Text as a finite number; no trailing characters, no NaN or infinity.
bool ParseFiniteNumber(const FString& Text, double& Out)
{
	const std::string Utf8 = Text.TrimStartAndEnd().ToUtf8();
	if (Utf8.empty()) return false;
	char* End = nullptr;
	const double Value = std::strtod(Utf8.c_str(), &End);
	// strtod stops at the first character it cannot use, so 5s ends early and is refused; it does
	// accept inf and nan, hence the second test.
	if (End != Utf8.c_str() + Utf8.size() || !std::isfinite(Value)) return false;
	Out = Value;
	return true;
}

bool SplitMember(const FString& Text, FString& Target, FString& Member)
{
	const int32 Dot = Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	// Refuses a missing dot and an empty half; the last dot splits, so A.B.C gives A.B and C.
	if (Dot <= 0 || Dot == Text.Len() - 1) return false;
	Target = Text.Left(Dot);
	Member = Text.Mid(Dot + 1);
	return true;
}
} // namespace

bool UContentRunner::Load(const FString& Content, FString& Error)
{
	Steps.Reset();
	Current = 0;
	TArray<FString> Lines;
	// Empty lines are kept so that Index + 1 is the line number in the text.
	Content.ParseIntoArray(Lines, TEXT("\n"), false);
	for (int32 Index = 0; Index < Lines.Num(); ++Index)
	{
		// "#" and ";" inside quotes belong to a value. A quote left open would swallow the rest of the line.
		TArray<FString> Parts;
		// The result is ignored here: a quote open before # swallows it and is caught by the
		// second split, while one inside the comment does not matter.
		SplitOutsideQuotes(Lines[Index], '#', Parts);
		// A copy, since the next split resets Parts, which holds this string.
		const FString StepsText = Parts[0];
		if (!SplitOutsideQuotes(StepsText, ';', Parts))
		{
			Error = FString::Printf(TEXT("line %d: a quote is not closed"), Index + 1);
			return false;
		}
		for (const FString& Part : Parts)
		{
			const FString Text = Part.TrimStartAndEnd();
			if (!Text.IsEmpty() && !ParseLine(Text, Index + 1, Error)) return false;
		}
	}
	return true;
}

bool UContentRunner::ParseLine(const FString& Text, int32 Line, FString& Error)
{
	const TCHAR* Stream = *Text;
	FString Head;
	FParse::Token(Stream, Head);
	FStep Step;
	Step.Line = Line;
	FString EventName;
	// Taken before the loop below, which would refuse the event name for having no =.
	if (Head == TEXT("waitevent")) FParse::Token(Stream, EventName);
	TArray<TPair<FString, FString>> Named;
	FString Token;
	while (FParse::Token(Stream, Token))
	{
		FString Key, Value;
		if (!Token.Split(TEXT("="), &Key, &Value))
		{
			Error = FString::Printf(TEXT("line %d: \"%s\" is not Name=Value"), Line, *Token);
			return false;
		}
		Named.Add({Key.TrimStartAndEnd(), Value});
	}
	// A wait's numbers must be finite and not negative: NaN or infinity would wait for ever.
	bool bBadNumber = false;
	// False means either absent or bad, and bBadNumber tells which; an absent key leaves Out at
	// its default, and the first of duplicate keys wins.
	auto NumberOf = [&](const TCHAR* Key, double& Out) {
		for (const auto& Pair : Named)
		{
			if (Pair.Key == Key)
			{
				double Value = 0;
				if (!ParseFiniteNumber(Pair.Value, Value) || Value < 0)
				{
					Error = FString::Printf(TEXT("line %d: %s=%s is not a finite number of 0 or more"), Line, Key, *Pair.Value);
					bBadNumber = true;
					return false;
				}
				Out = Value;
				return true;
			}
		}
		return false;
	};

	if (Head == TEXT("wait"))
	{
		if (NumberOf(TEXT("frames"), Step.Amount))
		{
			// Tick converts the amount to int32, which is undefined for a double beyond that
			// range.
			if (Step.Amount > double(std::numeric_limits<int32>::max()))
			{
				Error = FString::Printf(TEXT("line %d: wait frames=%.0f is more frames than can be counted"), Line, Step.Amount);
				return false;
			}
			Step.Kind = FStep::EKind::WaitFrames;
		}
		else if (NumberOf(TEXT("seconds"), Step.Amount))
		{
			Step.Kind = FStep::EKind::WaitSeconds;
		}
		else
		{
			if (!bBadNumber) Error = FString::Printf(TEXT("line %d: wait needs frames=N or seconds=S"), Line);
			return false;
		}
	}
	else if (Head == TEXT("waitevent") || Head == TEXT("waitlatent"))
	{
		Step.Kind = Head == TEXT("waitevent") ? FStep::EKind::WaitEvent : FStep::EKind::WaitLatent;
		NumberOf(TEXT("timeout"), Step.Timeout);
		if (bBadNumber) return false;
		if (Step.Kind == FStep::EKind::WaitEvent)
		{
			if (!SplitMember(EventName, Step.Target, Step.Member))
			{
				Error = FString::Printf(TEXT("line %d: waitevent needs <Target>.<Event>"), Line);
				return false;
			}
		}
	}
	else
	{
		if (!SplitMember(Head, Step.Target, Step.Member))
		{
			Error = FString::Printf(TEXT("line %d: \"%s\" is not <Target>.<Function>"), Line, *Head);
			return false;
		}
		// Kept as text; names and values are checked against the function when the step runs, not
		// at load.
		Step.Arguments = Named;
	}
	Steps.Add(Step);
	return true;
}

UObject* UContentRunner::ResolveObject(const FString& Name, UClass* Class) const
{
	if (UClass* NamedClass = FindFirstObject<UClass>(*Name))
	{
		UObject* Found = nullptr;
		// A subsystem class name stands for the engine's live instance; another class name stands
		// for its default object, enough for calling static functions, if no Class is demanded.
		if (NamedClass->IsChildOf(UEngineSubsystem::StaticClass()))
		{
			Found = GEngine ? GEngine->GetEngineSubsystemBase(NamedClass) : nullptr;
		}
		else if (!Class)
		{
			Found = NamedClass->GetDefaultObject();
		}
		if (Found && (!Class || Found->IsA(Class))) return Found;
	}
	if (World)
	{
		if (UObject* InLevel = StaticFindObject(Class, World, *Name, false)) return InLevel;
	}
	return nullptr;
}

void UContentRunner::Fail(const FStep& Step, const FString& Message)
{
	Print(FString::Printf(TEXT("error (line %d): %s"), Step.Line, *Message));
	bFailed = true;
}

bool UContentRunner::RunCall(const FStep& Step)
{
	UObject* Target = ResolveObject(Step.Target, nullptr);
	if (!Target)
	{
		Fail(Step, FString::Printf(TEXT("no object or class %s"), *Step.Target));
		return false;
	}
	// FNAME_Find adds no new name, so an unknown function gives an empty name and an invalid call.
	FReflectedCall Call(Target, FName(*Step.Member, FNAME_Find));
	if (!Call.IsValid())
	{
		Fail(Step, FString::Printf(TEXT("%s has no function %s"), *Step.Target, *Step.Member));
		return false;
	}
	UFunction* Function = Call.GetFunction();

	FString Shown;
	for (const auto& Argument : Step.Arguments)
	{
		if (!Call.FindParameter(*Argument.Key))
		{
			Fail(Step, FString::Printf(TEXT("%s has no parameter %s"), *Step.Member, *Argument.Key));
			return false;
		}
		if (!Call.SetFromText(*Argument.Key, *Argument.Value))
		{
			Fail(Step, FString::Printf(TEXT("%s=%s is not a value of that parameter"), *Argument.Key, *Argument.Value));
			return false;
		}
		Shown += (Shown.IsEmpty() ? TEXT("") : TEXT(", ")) + Argument.Key + TEXT("=") + Argument.Value;
	}

	// What a graph's compiler fills in by itself: the latent node's resume point and the world context.
	const FString LatentName = Function->HasMetaData(TEXT("LatentInfo")) ? Function->GetMetaData(TEXT("LatentInfo")) : FString();
	const FString ContextName = Function->HasMetaData(TEXT("WorldContext")) ? Function->GetMetaData(TEXT("WorldContext")) : FString();
	int32 Linkage = INDEX_NONE;
	auto Given = [&](const FString& Name) { return Step.Arguments.ContainsByPredicate([&](const auto& A) { return A.Key == Name; }); };
	for (FProperty* Param : Function->GetParameters())
	{
		const FString Name = Param->GetName();
		if (Given(Name)) continue;
		FStructProperty* Struct = CastField<FStructProperty>(Param);
		if ((Struct && Struct->Struct == FLatentActionInfo::StaticStruct()) || (!LatentName.IsEmpty() && Name == LatentName))
		{
			// One fresh number serves as linkage and as id, so calls do not collide in the latent
			// action manager and OnLatentResumed can tell which finished.
			Linkage = NextLinkage++;
			Call.Set(*Name, FLatentActionInfo(Linkage, Linkage, TEXT("OnLatentResumed"), this));
		}
		else if (!ContextName.IsEmpty() && Name == ContextName && World)
		{
			Call.SetObject(*Name, World);
		}
	}
	// Registered before Invoke, because the action may resume during the call and must find its
	// entry to remove.
	if (Linkage != INDEX_NONE) PendingLatent.Add(Linkage);

	Print(FString::Printf(TEXT("> %s.%s(%s)"), *Step.Target, *Step.Member, *Shown));
	if (!Call.Invoke())
	{
		PendingLatent.Remove(Linkage);
		Fail(Step, Call.GetError());
		return false;
	}
	for (FProperty* Param : Function->GetParameters())
	{
		// Out parameters the script supplied are left out, as they were already shown with the
		// call.
		if (Param->HasAnyPropertyFlags(CPF_ReturnParm) || (Param->HasAnyPropertyFlags(CPF_OutParm) && !Given(Param->GetName())))
		{
			Print(FString::Printf(TEXT("  %s = %s"), *Param->GetName(), *Call.GetAsText(*Param->GetName())));
		}
	}
	if (Linkage != INDEX_NONE && PendingLatent.Contains(Linkage)) Print(FString::Printf(TEXT("  (latent, linkage %d)"), Linkage));
	return true;
}

bool UContentRunner::BeginWaitEvent(const FStep& Step)
{
	UObject* Target = ResolveObject(Step.Target, nullptr);
	FMulticastDelegateProperty* Event =
		Target ? CastField<FMulticastDelegateProperty>(Target->GetClass()->FindPropertyByName(FName(*Step.Member, FNAME_Find))) : nullptr;
	if (!Event)
	{
		Fail(Step, FString::Printf(TEXT("%s has no event %s"), *Step.Target, *Step.Member));
		return false;
	}
	FScriptDelegate Delegate;
	Delegate.BindUFunction(this, FName(TEXT("OnWatchedEvent")));
	// AddUnique keeps a second wait on the same event from counting a single firing twice.
	Event->ContainerPtrToValuePtr<FMulticastScriptDelegate>(Target)->AddUnique(Delegate);
	// Firings before this step do not count; the wait needs one from here on.
	EventsAtStart = EventsSeen;
	return true;
}

void UContentRunner::OnLatentResumed(int32 Linkage)
{
	PendingLatent.Remove(Linkage);
	Print(FString::Printf(TEXT("  latent action %d resumed"), Linkage));
}

void UContentRunner::OnWatchedEvent() { ++EventsSeen; }

bool UContentRunner::Tick(double DeltaSeconds)
{
	while (!bFailed && Current < Steps.Num())
	{
		const FStep& Step = Steps[Current];
		if (Step.Kind == FStep::EKind::Call)
		{
			if (!RunCall(Step)) break;
			++Current;
			continue;
		}
		// The tick that starts a wait adds no time or frame: frames=2 reads 0, 1, 2 and ends on
		// the third tick, while frames=0 ends at once.
		if (!bStepStarted)
		{
			bStepStarted = true;
			Waited = 0;
			FramesWaited = 0;
			if (Step.Kind == FStep::EKind::WaitEvent && !BeginWaitEvent(Step)) break;
		}
		else
		{
			Waited += DeltaSeconds;
			++FramesWaited;
		}
		bool bDone = false;
		switch (Step.Kind)
		{
		// The cast drops a fraction, so 2.5 waits for 2 frames.
		case FStep::EKind::WaitFrames: bDone = FramesWaited >= int32(Step.Amount); break;
		case FStep::EKind::WaitSeconds: bDone = Waited >= Step.Amount; break;
		case FStep::EKind::WaitEvent: bDone = EventsSeen > EventsAtStart; break;
		// Waits for every pending latent call, not just the latest.
		case FStep::EKind::WaitLatent: bDone = PendingLatent.IsEmpty(); break;
		default: bDone = true; break;
		}
		if (bDone)
		{
			if (Step.Kind == FStep::EKind::WaitEvent) Print(FString::Printf(TEXT("  %s.%s fired"), *Step.Target, *Step.Member));
			bStepStarted = false;
			++Current;
			continue;
		}
		// Tested after bDone, so a wait that completes in its last tick still succeeds.
		if ((Step.Kind == FStep::EKind::WaitEvent || Step.Kind == FStep::EKind::WaitLatent) && Waited > Step.Timeout)
		{
			Fail(Step, TEXT("timed out"));
		}
		return !bFailed;
	}
	// Reached when the steps have run out or one has failed; bFailed tells which.
	return false;
}
