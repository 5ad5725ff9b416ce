/*
 * Turns lines of text into a list of steps, then works through that list frame by frame, making
 * reflected calls on engine objects and holding at waits. Load parses everything and binds the
 * awaited events before a step runs; Tick then moves Current through Steps and unloads at the end
 * or on the first failure. Results of calls go into Kept, where later steps find them by a name
 * with a leading "$". Latent calls and broadcasts report back through PendingLatent and the
 * counters in Events, which Tick polls. Level objects can only be found once the world is set, so
 * that comes before Load.
 */
#include "ContentRunner.h"
#include "ContentCatalog.h"
#include "Engine/Engine.h"
#include "Engine/LatentActionManager.h"
#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Misc/CommandLine.h"
#include "Subsystems/EngineSubsystem.h"
#include "UObject/Class.h"
#include "UObject/GCObject.h"
#include "UObject/ReflectedCall.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
// The text is passed as an argument of "%s", so a percent sign in content is not read as a format.
// Flushing at once keeps the output in step with the run when stdout is a pipe.
void Print(const FString& Text) { std::printf("%s\n", TCHAR_TO_UTF8(*Text)); std::fflush(stdout); }

// Splits Text at each Separator that stands outside double quotes; false when a quote is left open.
bool SplitOutsideQuotes(const FString& Text, TCHAR Separator, TArray<FString>& OutParts)
{
	OutParts.Reset();
	FString Current;
	bool bInQuotes = false;
	for (TCHAR C : Text)
	{
		// The quote itself stays in the part, so FParse::Token still sees it later. Splitting A.B
		// X="1;2"; wait frames=1 at ";" keeps the first semicolon and cuts at the second, which
		// gives two parts.
		if (C == '"') bInQuotes = !bInQuotes;
		if (C == Separator && !bInQuotes)
		{
			OutParts.Add(MoveTemp(Current));
			Current.Reset();
			continue;
		}
		Current.AppendChar(C);
	}
	// Added even when empty, so OutParts has at least one entry and callers may read index 0
	// unchecked.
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
	// strtod stops at the first character it cannot use, so "5s" leaves End short of the end and
	// is refused. It also accepts "nan" and "inf", and overflows to infinity for 1e999, which
	// isfinite catches. Out is untouched on failure.
	if (End != Utf8.c_str() + Utf8.size() || !std::isfinite(Value)) return false;
	Out = Value;
	return true;
}

FString Join(const TArray<FString>& Names)
{
	FString Text;
	for (const FString& Name : Names) Text += (Text.IsEmpty() ? TEXT("") : TEXT(", ")) + Name;
	return Text;
}

// "; nearest: a, b, c" for a name that was not found among Candidates.
FString NearestOf(const FString& Wanted, const TArray<FString>& Candidates)
{
	const TArray<FString> Near = ContentCatalog::Nearest(Wanted, Candidates);
	return Near.IsEmpty() ? FString() : TEXT("; nearest: ") + Join(Near);
}

// Splits at the last dot, so the target may hold dots itself: "Lamp.Light.SetIntensity" gives the
// target "Lamp.Light" and the member "SetIntensity".
bool SplitMember(const FString& Text, FString& Target, FString& Member)
{
	const int32 Dot = Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	// Zero or less covers both a leading dot and no dot at all; the second test refuses an empty
	// member.
	if (Dot <= 0 || Dot == Text.Len() - 1) return false;
	Target = Text.Left(Dot);
	Member = Text.Mid(Dot + 1);
	return true;
}
} // namespace

UContentRunner::FKeptValue::FKeptValue(const FString& InFunction, const FProperty* InProperty, const void* Source)
	: Function(InFunction), Name(InProperty->GetName()), Property(InProperty), Value(InProperty->GetValueOps())
{
	// The value is copied because Source comes from a call object that is local to RunCall, while
	// the kept value has to last until a later step reads it.
	Property->CopyCompleteValue(Value.Get(), Source);
}

bool UContentRunner::Load(const FString& Content, FString& Error)
{
	Unload();
	bFailed = false;
	TArray<FString> Lines;
	// Passing false keeps empty lines in the array, so Index + 1 is the line number in the text.
	Content.ParseIntoArray(Lines, TEXT("\n"), false);
	for (int32 Index = 0; Index < Lines.Num(); ++Index)
	{
		// "#" and ";" inside quotes belong to a value. A quote left open would swallow the rest of the line.
		TArray<FString> Parts;
		// The result is ignored because a stray quote after "#" is only comment text. A quote
		// opened before "#" hides that "#", so the open quote stays in Parts[0] and the second
		// split reports it.
		SplitOutsideQuotes(Lines[Index], '#', Parts);
		const FString StepsText = Parts[0];
		if (!SplitOutsideQuotes(StepsText, ';', Parts))
		{
			Error = FString::Printf(TEXT("line %d: a quote is not closed"), Index + 1);
			Unload();
			return false;
		}
		for (const FString& Part : Parts)
		{
			const FString Text = Part.TrimStartAndEnd();
			if (!Text.IsEmpty() && !ParseLine(Text, Index + 1, Error))
			{
				Unload();
				return false;
			}
		}
	}
	// Every event is counted from here, so a wait also takes an occurrence that came before its line, such as
	// one that fired inside the call before it.
	for (FStep& Step : Steps)
	{
		// Binding starts only after every line has parsed, so a syntax error further down ends the
		// load before any event is bound.
		if (Step.Kind == FStep::EKind::WaitEvent && !WatchEvent(Step, Error))
		{
			Unload();
			return false;
		}
	}
	return true;
}

// Leaves bFailed alone, so HasFailed still answers after Tick has unloaded failed content. A
// second call in a row finds the arrays empty and only resets the progress.
void UContentRunner::Unload()
{
	for (FWatchedEvent& Event : Events)
	{
		// The owner is held weakly; once it is gone there is no delegate left to unbind. The
		// counter must leave the root set either way, or it would never be collected.
		if (UObject* Owner = Event.Owner.Get())
		{
			Event.Property->ContainerPtrToValuePtr<FMulticastScriptDelegate>(Owner)->Remove(Event.Counter, FName(TEXT("OnFired")));
		}
		Event.Counter->RemoveFromRoot();
	}
	Events.Reset();
	Kept.Reset();
	Steps.Reset();
	Current = 0;
	bStepStarted = false;
}

// Appends one step to Steps, or sets Error and appends nothing. The first token chooses the kind
// and the rest must be Name=Value pairs. Only waitevent takes a bare second token, which is read
// before the loop that would refuse it.
bool UContentRunner::ParseLine(const FString& Text, int32 Line, FString& Error)
{
	const TCHAR* Stream = *Text;
	FString Head;
	FParse::Token(Stream, Head);
	FStep Step;
	Step.Line = Line;
	FString EventName;
	if (Head == TEXT("waitevent")) FParse::Token(Stream, EventName);
	TArray<TPair<FString, FString>> Named;
	FString Token;
	while (FParse::Token(Stream, Token))
	{
		FString Key, Value;
		// The cut is at the first "=", so a value may contain more of them: A=b=c is the name A
		// with the value b=c.
		if (!Token.Split(TEXT("="), &Key, &Value))
		{
			Error = FString::Printf(TEXT("line %d: \"%s\" is not Name=Value"), Line, *Token);
			return false;
		}
		Named.Add({Key.TrimStartAndEnd(), Value});
	}
	// A wait's numbers must be finite and not negative: NaN or infinity would wait for ever.
	bool bBadNumber = false;
	// Returns false both for a missing key and for a bad number, but only the bad number sets
	// Error and bBadNumber. The difference matters for timeout, where a missing key just leaves
	// the default. The first pair with the key decides.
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
			// Tick converts Amount to int32, and converting a double beyond that range is
			// undefined in C++. The conversion also drops a fraction, so frames=2.5 waits 2
			// frames.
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
		// Arguments stay text until the call runs, since a "$" name can only be looked up after
		// the earlier calls have been made.
		Step.Arguments = Named;
	}
	Steps.Add(Step);
	return true;
}

// Ties a waitevent step to an entry of Events, adding and binding one if needed. The step keeps an
// index, not a pointer, because Events may move its elements as it grows.
bool UContentRunner::WatchEvent(FStep& Step, FString& Error)
{
	// No call has run at load time, so a "$" target cannot name anything yet and is treated as not
	// found.
	UObject* Owner = Step.Target.StartsWith(TEXT("$")) ? nullptr : ResolveObject(Step.Target, nullptr);
	if (!Owner)
	{
		TArray<FString> Candidates;
		for (const ContentCatalog::FNamedClass& Named : ContentCatalog::GetNamedClasses())
		{
			if (Named.bSubsystem) Candidates.Add(Named.Class->GetName());
		}
		Candidates.Append(ContentCatalog::LevelObjectsOf(World, UObject::StaticClass()));
		Error = FString::Printf(TEXT("line %d: waitevent needs a subsystem or an object of the level that exists when the content loads; there is no %s%s"),
			Step.Line, *Step.Target, *NearestOf(Step.Target, Candidates));
		return false;
	}
	// FNAME_Find looks a name up without creating it; an unknown name becomes None and finds no
	// property.
	FMulticastDelegateProperty* Property = CastField<FMulticastDelegateProperty>(Owner->GetClass()->FindPropertyByName(FName(*Step.Member, FNAME_Find)));
	if (!Property)
	{
		TArray<FString> Names;
		for (const FProperty* Event : ContentCatalog::GetEvents(Owner->GetClass())) Names.Add(Event->GetName());
		Error = Names.IsEmpty() ? FString::Printf(TEXT("line %d: %s has no events"), Step.Line, *Step.Target)
								: FString::Printf(TEXT("line %d: %s has no event %s%s"), Step.Line, *Step.Target, *Step.Member, *NearestOf(Step.Member, Names));
		return false;
	}
	// Steps that wait for the same event of the same owner share one counter and one Taken. With
	// two such waits and two broadcasts, the first wait moves Taken from 0 to 1 and the second
	// from 1 to 2.
	Step.Event = Events.IndexOfByPredicate([&](const FWatchedEvent& E) { return E.Owner.Get() == Owner && E.Property == Property; });
	if (Step.Event != INDEX_NONE) return true;
	FWatchedEvent Event;
	Event.Owner = Owner;
	Event.Property = Property;
	Event.Counter = NewObject<UContentEventCounter>(GetTransientPackage());
	// AddReferencedObjects visits only Kept, so the root set is what keeps the counter alive until
	// Unload.
	Event.Counter->AddToRoot();
	FScriptDelegate Delegate;
	Delegate.BindUFunction(Event.Counter, FName(TEXT("OnFired")));
	Property->ContainerPtrToValuePtr<FMulticastScriptDelegate>(Owner)->AddUnique(Delegate);
	Step.Event = Events.Add(Event);
	return true;
}

// Tries a path, then a class name, then the level; a null Class accepts every type. For a name
// that starts with "/", or one looked up as a component, a miss is final and the later forms are
// not tried.
UObject* UContentRunner::ResolveObject(const FString& Name, UClass* Class) const
{
	auto Fits = [Class](UObject* Found) { return Found && (!Class || Found->IsA(Class)) ? Found : nullptr; };
	// An object path: the object when it lives, else the asset, loaded as a soft object path loads it.
	if (Name.StartsWith(TEXT("/"))) return Fits(StaticLoadObject(Class, nullptr, *Name));
	if (UClass* NamedClass = FindFirstObject<UClass>(*Name))
	{
		UObject* Found = nullptr;
		// An engine subsystem class gives its live instance. Another class gives its default
		// object, on which static functions can be called, but only when no Class is asked for. A
		// miss falls through to the level.
		if (NamedClass->IsChildOf(UEngineSubsystem::StaticClass()))
		{
			Found = GEngine ? GEngine->GetEngineSubsystemBase(NamedClass) : nullptr;
		}
		else if (!Class)
		{
			Found = NamedClass->GetDefaultObject();
		}
		if (Fits(Found)) return Found;
	}
	if (!World) return nullptr;
	// ActorName starts as the full name because Split leaves its outputs alone when there is no
	// dot.
	FString ActorName = Name, ComponentName;
	Name.Split(TEXT("."), &ActorName, &ComponentName);
	AActor* Actor = Cast<AActor>(StaticFindObject(AActor::StaticClass(), World, *ActorName, false));
	if (!ComponentName.IsEmpty())
	{
		for (UActorComponent* Component : Actor ? Actor->GetComponents() : TArray<TObjectPtr<UActorComponent>>())
		{
			if (Component && Component->GetName() == ComponentName) return Fits(Component);
		}
		return nullptr;
	}
	if (UObject* InLevel = StaticFindObject(Class, World, *Name, false)) return InLevel;
	// A component parameter named by its actor takes that actor's first component of the class, as a graph
	// that gets the camera of a camera actor does.
	if (Actor && Class && Class->IsChildOf(UActorComponent::StaticClass()))
	{
		for (UActorComponent* Component : Actor->GetComponents())
		{
			if (Component && Component->IsA(Class)) return Component;
		}
	}
	return nullptr;
}

void UContentRunner::AddReferencedObjects(FReferenceCollector& Collector)
{
	Super::AddReferencedObjects(Collector);
	// What a call gave back stays alive for the lines that pass it on, as a graph's variable keeps it.
	for (const TUniquePtr<FKeptValue>& Value : Kept)
	{
		Value->Property->VisitReferences(Value->Value.Get(), [&Collector](UObject*& Object) { Collector.HandleObjectReference(Object); });
	}
}

void UContentRunner::Fail(const FStep& Step, const FString& Message)
{
	Print(FString::Printf(TEXT("error (line %d): %s"), Step.Line, *Message));
	bFailed = true;
}

// Searches from the newest entry back. If A and then B each gave a ReturnValue, "$ReturnValue"
// finds the one from B and "$A.ReturnValue" the one from A.
const UContentRunner::FKeptValue* UContentRunner::FindKept(const FString& Reference) const
{
	FString Function, Name = Reference.Mid(1);
	const bool bOfFunction = Name.Split(TEXT("."), &Function, &Name);
	for (int32 Index = Kept.Num() - 1; Index >= 0; --Index)
	{
		if (Kept[Index]->Name == Name && (!bOfFunction || Kept[Index]->Function == Function)) return Kept[Index].get();
	}
	return nullptr;
}

FString UContentRunner::DescribeKept() const
{
	if (Kept.IsEmpty()) return TEXT("no call has given a value back yet");
	TArray<FString> Names;
	for (const TUniquePtr<FKeptValue>& Value : Kept) Names.Add(TEXT("$") + Value->Function + TEXT(".") + Value->Name);
	return TEXT("earlier calls gave back ") + Join(Names);
}

void UContentRunner::KeepResults(const FString& FunctionName, int32 Line, FReflectedCall& Call, const TArray<FProperty*>& Results)
{
	for (const FProperty* Result : Results)
	{
		// Removing the older result and appending the new one keeps Kept in order of age, which
		// FindKept relies on. The target is not part of the key, so the same function called on
		// another object replaces the result too.
		Kept.RemoveAll([&](const TUniquePtr<FKeptValue>& Value) { return Value->Function == FunctionName && Value->Name == Result->GetName(); });
		Kept.Add(MakeUnique<FKeptValue>(FunctionName, Result, Call.GetValuePtr(*Result->GetName())));
		Kept.Last()->Line = Line;
	}
}

UObject* UContentRunner::ResolveTarget(const FStep& Step, FString& Why) const
{
	if (Step.Target.StartsWith(TEXT("$")))
	{
		const FKeptValue* Value = FindKept(Step.Target);
		// Only an object property can serve as a target: a kept number, an unknown name and a kept
		// null object all end in the same message.
		const FObjectProperty* Object = Value ? CastField<FObjectProperty>(Value->Property) : nullptr;
		UObject* Found = Object ? Object->GetObjectPropertyValue(Value->Value.Get()) : nullptr;
		if (!Found) Why = FString::Printf(TEXT("%s is no object an earlier call gave back (%s)"), *Step.Target, *DescribeKept());
		return Found;
	}
	UObject* Found = ResolveObject(Step.Target, nullptr);
	if (!Found)
	{
		TArray<FString> Candidates;
		for (const ContentCatalog::FNamedClass& Named : ContentCatalog::GetNamedClasses()) Candidates.Add(Named.Class->GetName());
		Candidates.Append(ContentCatalog::LevelObjectsOf(World, UObject::StaticClass()));
		Why = FString::Printf(TEXT("no object or class %s%s"), *Step.Target, *NearestOf(Step.Target, Candidates));
	}
	return Found;
}

// RunCall has already checked that Name is a parameter of the call.
bool UContentRunner::SetArgument(FReflectedCall& Call, const FString& Name, const FString& Value, FString& Why) const
{
	const FProperty* Parameter = Call.FindParameter(*Name);
	FString Given = Value;
	if (Value.StartsWith(TEXT("$")))
	{
		const FKeptValue* Kept = FindKept(Value);
		if (!Kept)
		{
			Why = FString::Printf(TEXT("%s=%s: %s"), *Name, *Value, *DescribeKept());
			return false;
		}
		// The kept value is handed over together with its property, so its type is known. The text
		// exported below serves only the error message.
		if (Call.SetFromValue(*Name, Kept->Property, Kept->Value.Get())) return true;
		FString Text;
		Kept->Property->ExportTextItem(Text, Kept->Value.Get());
		Given = FString::Printf(TEXT("%s (%s from line %d)"), *Value, *Text, Kept->Line);
	}
	else if (Call.SetFromText(*Name, *Value))
	{
		return true;
	}
	Why = FString::Printf(TEXT("%s=%s is not a value of that parameter"), *Name, *Given);
	// A path that names no asset says why it loaded nothing.
	if (Value.StartsWith(TEXT("/")) && CastField<FObjectProperty>(Parameter) && !FSoftObjectPath(Value).TryLoad())
	{
		Why += TEXT(" (") + FContentLoading::GetLastError() + TEXT(")");
	}
	Why += TEXT(": it takes ") + ContentCatalog::DescribeExpected(Parameter, World);
	return false;
}

// Each early return follows a Fail, so Tick needs no message of its own when this returns false.
bool UContentRunner::RunCall(const FStep& Step)
{
	FString Why;
	UObject* Target = ResolveTarget(Step, Why);
	if (!Target)
	{
		Fail(Step, Why);
		return false;
	}
	FReflectedCall Call(Target, FName(*Step.Member, FNAME_Find));
	if (!Call.IsValid())
	{
		TArray<FString> Names;
		for (const UFunction* Function : ContentCatalog::GetFunctions(Target->GetClass())) Names.Add(Function->GetName());
		Fail(Step, FString::Printf(TEXT("%s has no function %s%s"), *Step.Target, *Step.Member, *NearestOf(Step.Member, Names)));
		return false;
	}
	UFunction* Function = Call.GetFunction();

	FString Shown;
	for (const auto& Argument : Step.Arguments)
	{
		if (!Call.FindParameter(*Argument.Key))
		{
			TArray<FString> Names;
			for (const FProperty* Param : Function->GetParameters())
			{
				if (!Param->HasAnyPropertyFlags(CPF_ReturnParm)) Names.Add(Param->GetName());
			}
			Fail(Step, Names.IsEmpty() ? FString::Printf(TEXT("%s has no parameters"), *Step.Member)
									   : FString::Printf(TEXT("%s has no parameter %s%s"), *Step.Member, *Argument.Key, *NearestOf(Argument.Key, Names)));
			return false;
		}
		if (!SetArgument(Call, Argument.Key, Argument.Value, Why))
		{
			Fail(Step, Why);
			return false;
		}
		Shown += (Shown.IsEmpty() ? TEXT("") : TEXT(", ")) + Argument.Key + TEXT("=") + Argument.Value;
		if (Argument.Value.StartsWith(TEXT("$"))) Shown += TEXT(" [") + Call.GetAsText(*Argument.Key) + TEXT("]");
	}

	// What a graph's compiler fills in by itself: the latent node's resume point and the world context.
	const FString LatentName = Function->HasMetaData(TEXT("LatentInfo")) ? Function->GetMetaData(TEXT("LatentInfo")) : FString();
	const FString ContextName = Function->HasMetaData(TEXT("WorldContext")) ? Function->GetMetaData(TEXT("WorldContext")) : FString();
	int32 Linkage = INDEX_NONE;
	auto Given = [&](const FString& Name) { return Step.Arguments.ContainsByPredicate([&](const auto& A) { return A.Key == Name; }); };
	for (FProperty* Param : Function->GetParameters())
	{
		const FString Name = Param->GetName();
		// A parameter that the content sets itself is left as given, latent info and world context
		// included.
		if (Given(Name)) continue;
		FStructProperty* Struct = CastField<FStructProperty>(Param);
		if ((Struct && Struct->Struct == FLatentActionInfo::StaticStruct()) || (!LatentName.IsEmpty() && Name == LatentName))
		{
			// One number serves as both linkage and UUID. The latent action manager tells actions
			// apart by callback target and UUID, and every call here has this runner as its
			// target, so a repeated number would make two calls look like one.
			Linkage = NextLinkage++;
			Call.Set(*Name, FLatentActionInfo(Linkage, Linkage, TEXT("OnLatentResumed"), this));
		}
		else if (!ContextName.IsEmpty() && Name == ContextName && World)
		{
			Call.SetObject(*Name, World);
		}
	}
	// Registered before Invoke because an action may resume inside it. Added afterwards, its
	// number would never be removed and a later waitlatent would time out.
	if (Linkage != INDEX_NONE) PendingLatent.Add(Linkage);

	Print(FString::Printf(TEXT("> %s.%s(%s)"), *Step.Target, *Step.Member, *Shown));
	if (!Call.Invoke())
	{
		// Without a latent parameter Linkage is INDEX_NONE, which is not in the list as numbers
		// start at 1, so nothing is removed.
		PendingLatent.Remove(Linkage);
		Fail(Step, Call.GetError());
		return false;
	}
	TArray<FProperty*> Results;
	for (FProperty* Param : Function->GetParameters())
	{
		// Unreal flags parameters passed by reference as out parameters too. One that the content
		// set counts as input and is neither printed nor kept.
		if (Param->HasAnyPropertyFlags(CPF_ReturnParm) || (Param->HasAnyPropertyFlags(CPF_OutParm) && !Given(Param->GetName())))
		{
			Print(FString::Printf(TEXT("  %s = %s"), *Param->GetName(), *Call.GetAsText(*Param->GetName())));
			Results.Add(Param);
		}
	}
	KeepResults(Step.Member, Step.Line, Call, Results);
	if (Linkage != INDEX_NONE && PendingLatent.Contains(Linkage)) Print(FString::Printf(TEXT("  (latent, linkage %d)"), Linkage));
	return true;
}

// Reached by name through the FLatentActionInfo made in RunCall, so a new name here must be
// repeated there.
void UContentRunner::OnLatentResumed(int32 Linkage)
{
	PendingLatent.Remove(Linkage);
	Print(FString::Printf(TEXT("  latent action %d resumed"), Linkage));
}

// Calls and finished waits go straight on to the next step within the same frame; only an
// unfinished wait returns true.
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
		// The frame in which a wait begins adds no time. With seconds=0.5 and frames of 0.2 s,
		// Waited reads 0, 0.2, 0.4 and 0.6, so the fourth Tick ends the wait; frames=0 ends in the
		// first.
		if (!bStepStarted)
		{
			bStepStarted = true;
			Waited = 0;
			FramesWaited = 0;
		}
		else
		{
			Waited += DeltaSeconds;
			++FramesWaited;
		}
		bool bDone = false;
		switch (Step.Kind)
		{
		case FStep::EKind::WaitFrames: bDone = FramesWaited >= int32(Step.Amount); break;
		case FStep::EKind::WaitSeconds: bDone = Waited >= Step.Amount; break;
		case FStep::EKind::WaitEvent:
		{
			FWatchedEvent& Event = Events[Step.Event];
			bDone = Event.Counter->Count > Event.Taken;
			// Takes a single occurrence and leaves the rest for later waits: Count 3 with Taken 1
			// is done at once and leaves Taken at 2.
			if (bDone) ++Event.Taken;
			break;
		}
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
		// Checked only after bDone, so an event that arrives in the very frame that passes the
		// limit still counts. The comparison is strict: timeout=0 polls once and fails on a later
		// Tick, when Waited is above 0.
		if (Step.Kind == FStep::EKind::WaitEvent && Waited > Step.Timeout)
		{
			const FWatchedEvent& Event = Events[Step.Event];
			Fail(Step, FString::Printf(TEXT("waitevent %s.%s timed out after %g s: %s"), *Step.Target, *Step.Member, Step.Timeout,
				Event.Counter->Count == 0 ? TEXT("it has not fired since the content began")
										  : *FString::Printf(TEXT("it has fired %d times since the content began, and earlier waits took each"), Event.Counter->Count)));
		}
		else if (Step.Kind == FStep::EKind::WaitLatent && Waited > Step.Timeout)
		{
			Fail(Step, FString::Printf(TEXT("waitlatent timed out after %g s: %d latent calls have not resumed"), Step.Timeout, PendingLatent.Num()));
		}
		if (!bFailed) return true;
		break;
	}
	// The content has ended or failed: nothing of it stays bound.
	Unload();
	return false;
}
