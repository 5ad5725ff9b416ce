/*
 * Builds, fills and runs a call to a function looked up by name. The constructor allocates the
 * parameter block and applies declared defaults, the setters write into that block, and Invoke
 * hands it to ProcessEvent, which leaves results there for the getters. Setters that fail append
 * to one shared Error string, and Invoke refuses to run while it holds anything.
 * CallFunctionByNameWithArguments drives the same steps from a command line.
 */
#include "UObject/ReflectedCall.h"
#include "ParameterBlock.h"
#include "UObject/UObjectGlobals.h"
#include "Misc/CommandLine.h"

// ---- calls by name ------------------------------------------------------------------------------------------

TFunction<UObject*(const FString&, UClass*)>& FObjectTextResolver::Get()
{
	// Callers get a reference to the one shared instance, so assigning through it installs the
	// resolver for everybody.
	static TFunction<UObject*(const FString&, UClass*)> Resolver;
	return Resolver;
}


FReflectedCall::FReflectedCall(UObject* InTarget, FName FunctionName)
	: Target(InTarget), Function(InTarget ? InTarget->FindFunction(FunctionName) : nullptr)
{
	// A null Function gives a null block, which the destructor accepts, so the early return below
	// leaves nothing to clean up.
	Parms = UE::Reflection::AllocateParms(Function);
	if (!Function)
	{
		Error = FString::Printf(TEXT("no function %s; "), *FunctionName.ToString());
		return;
	}
	// Parameters left out take their declared defaults, as a Blueprint node passes them.
	for (FProperty* Param : Function->GetParameters())
	{
		// For a parameter named Count the metadata key is CPP_Default_Count; without such a key
		// the parameter keeps its initialized value.
		const FString* Default = Function->MetaData.Find(FName(FString(TEXT("CPP_Default_")) + Param->GetName()));
		if (Default) Param->ImportText(**Default, Param->ContainerPtrToValuePtr(Parms));
	}
}

// A null class becomes a null target, which ends as a "no function" error rather than a
// dereference.
FReflectedCall::FReflectedCall(UClass* LibraryClass, FName FunctionName)
	: FReflectedCall(LibraryClass ? LibraryClass->GetDefaultObject() : nullptr, FunctionName)
{
}

FReflectedCall::~FReflectedCall()
{
	UE::Reflection::FreeParms(Function, Parms);
}

FProperty* FReflectedCall::FindParameter(const TCHAR* Name) const
{
	return Function ? Function->FindPropertyByName(FName(Name, FNAME_Find)) : nullptr;
}

FReflectedCall& FReflectedCall::SetObject(const TCHAR* Name, UObject* Value)
{
	FObjectProperty* Param = CastField<FObjectProperty>(FindParameter(Name));
	// A missing parameter and one of another kind both arrive here as null.
	if (!Param)
	{
		Error += FString::Printf(TEXT("no object parameter %s; "), Name);
	}
	else if (Value && Param->GetPropertyClass() && !Value->IsA(Param->GetPropertyClass()))
	{
		Error += FString::Printf(TEXT("%s is not a %s; "), *Value->GetName(), *Param->PropertyClassName);
	}
	else
	{
		// A null Value skips the class check and clears the reference.
		Param->SetObjectPropertyValue(Param->ContainerPtrToValuePtr(Parms), Value);
	}
	return *this;
}

bool FReflectedCall::SetFromText(const TCHAR* Name, const TCHAR* Text)
{
	FProperty* Param = FindParameter(Name);
	if (!Param || !Param->ImportText(Text, Param->ContainerPtrToValuePtr(Parms)))
	{
		Error += FString::Printf(TEXT("cannot set %s from \"%s\"; "), Name, Text);
		return false;
	}
	return true;
}

bool FReflectedCall::SetFromValue(const TCHAR* Name, const FProperty* Source, const void* Value)
{
	FProperty* Param = FindParameter(Name);
	if (!Param || !Source || !Value)
	{
		Error += FString::Printf(TEXT("cannot set %s from that value; "), Name);
		return false;
	}
	// Differing types meet in text: an integer 5 is exported as "5" and parsed by the target
	// parameter, which may still refuse it.
	if (Param->GetCppTypeId() != Source->GetCppTypeId())
	{
		FString Text;
		Source->ExportTextItem(Text, Value);
		return SetFromText(Name, *Text);
	}
	if (FObjectProperty* Object = CastField<FObjectProperty>(Param))
	{
		// Equal type ids do not settle an object's class, so it is checked before anything is
		// copied.
		UObject* Given = Object->GetObjectPropertyValue(Value);
		if (Given && Object->GetPropertyClass() && !Given->IsA(Object->GetPropertyClass()))
		{
			Error += FString::Printf(TEXT("%s is not a %s; "), *Given->GetName(), *Object->PropertyClassName);
			return false;
		}
	}
	Param->CopyCompleteValue(Param->ContainerPtrToValuePtr(Parms), Value);
	return true;
}

const void* FReflectedCall::GetValuePtr(const TCHAR* Name) const
{
	FProperty* Param = FindParameter(Name);
	return Param ? Param->ContainerPtrToValuePtr(Parms) : nullptr;
}

UObject* FReflectedCall::GetObject(const TCHAR* Name) const
{
	FObjectProperty* Param = CastField<FObjectProperty>(FindParameter(Name));
	return Param ? Param->GetObjectPropertyValue(Param->ContainerPtrToValuePtr(Parms)) : nullptr;
}

FString FReflectedCall::GetAsText(const TCHAR* Name) const
{
	FString Text;
	if (FProperty* Param = FindParameter(Name)) Param->ExportTextItem(Text, Param->ContainerPtrToValuePtr(Parms));
	return Text;
}

bool FReflectedCall::Invoke()
{
	// Error is never cleared, so one refused argument blocks every later Invoke on this object. A
	// typed Get with a wrong name or type adds to it too.
	if (!Function || !Error.IsEmpty()) return false;
	Target->ProcessEvent(Function, Parms);
	return true;
}

bool UObject::CallFunctionByNameWithArguments(const TCHAR* Cmd)
{
	const TCHAR* Stream = Cmd;
	FString FunctionName;
	if (!FParse::Token(Stream, FunctionName)) return false;
	FReflectedCall Call(this, FName(FunctionName, FNAME_Find));
	if (!Call.IsValid()) return false;
	TArray<FProperty*> Params = Call.GetFunction()->GetParameters();
	int32 Positional = 0;
	FString Token;
	while (FParse::Token(Stream, Token))
	{
		FString Key, Value;
		// Text before "=" counts as a name only if it matches a parameter; otherwise the whole
		// token is taken by position.
		if (Token.Split(TEXT("="), &Key, &Value) && Call.FindParameter(*Key))
		{
			Call.SetFromText(*Key, *Value);
		}
		else if (Params.IsValidIndex(Positional))
		{
			Call.SetFromText(*Params[Positional]->GetName(), *Token);
		}
		// Named tokens use up a position too: for parameters A and B, "A=1 2" sets A to 1 and B to
		// 2.
		++Positional;
	}
	return Call.Invoke();
}
