/*
 * Calls functions bound as an object and a function name, one at a time or as a broadcast list.
 * The object is held weakly and the function is looked up at each call, so a binding whose object
 * has gone is passed over. ProcessDelegate uses the caller's parameter block, while the other two
 * calls allocate one for each function and free it afterwards.
 */
#include "UObject/ScriptDelegates.h"
#include "ParameterBlock.h"

// ---- dynamic delegates --------------------------------------------------------------------------------------

void FScriptDelegate::ProcessDelegate(void* Parameters) const
{
	if (UObject* Target = Object.Get())
	{
		// An unknown function name needs no test here, because ProcessEvent returns at once for a
		// null function.
		Target->ProcessEvent(Target->FindFunction(FunctionName), Parameters);
	}
}

bool FScriptDelegate::ExecuteIfBound() const
{
	UObject* Target = Object.Get();
	UFunction* Function = Target ? Target->FindFunction(FunctionName) : nullptr;
	if (!Function) return false;
	uint8* Parms = UE::Reflection::AllocateParms(Function);
	// The function sees its parameters at their initial values, and anything it returns is dropped
	// with the block.
	Target->ProcessEvent(Function, Parms);
	UE::Reflection::FreeParms(Function, Parms);
	return true;
}

void FMulticastScriptDelegate::AddUnique(const FScriptDelegate& Delegate)
{
	if (!InvocationList.Contains(Delegate)) InvocationList.Add(Delegate);
}

void FMulticastScriptDelegate::Remove(const FScriptDelegate& Delegate) { InvocationList.Remove(Delegate); }

void FMulticastScriptDelegate::Remove(const UObject* Object, FName FunctionName)
{
	// Get(true) also returns objects marked as garbage, so they can still be unbound at that
	// stage.
	InvocationList.RemoveAll([&](const FScriptDelegate& D) { return D.Object.Get(true) == Object && D.FunctionName == FunctionName; });
}

void FMulticastScriptDelegate::RemoveAll(const UObject* Object)
{
	// A null Object matches the entries whose object no longer exists, so passing null clears out
	// dead bindings.
	InvocationList.RemoveAll([&](const FScriptDelegate& D) { return D.Object.Get(true) == Object; });
}

bool FMulticastScriptDelegate::IsBound() const
{
	// Entries alone aren't enough: a list that holds only dead bindings reports false.
	return InvocationList.ContainsByPredicate([](const FScriptDelegate& D) { return D.IsBound(); });
}

bool FMulticastScriptDelegate::Contains(const UObject* Object, FName FunctionName) const
{
	return InvocationList.ContainsByPredicate([&](const FScriptDelegate& D) { return D.Object.Get(true) == Object && D.FunctionName == FunctionName; });
}

void FMulticastScriptDelegate::ProcessMulticastDelegate(const TFunction<void(UFunction*, uint8*)>& FillParameters) const
{
	// A handler may change the bindings; the call list is fixed when the broadcast begins.
	const TArray<FScriptDelegate> Calls = InvocationList;
	for (const FScriptDelegate& Delegate : Calls)
	{
		// Resolved when its turn comes, so an object that an earlier handler marked as garbage is
		// skipped. A binding removed during the broadcast still runs if its object is alive.
		UObject* Target = Delegate.Object.Get();
		UFunction* Function = Target ? Target->FindFunction(Delegate.FunctionName) : nullptr;
		if (!Function) continue;
		// Each target gets a fresh block laid out for its own function, so a handler that changes
		// its parameters doesn't affect the next one.
		uint8* Parms = UE::Reflection::AllocateParms(Function);
		FillParameters(Function, Parms);
		Target->ProcessEvent(Function, Parms);
		UE::Reflection::FreeParms(Function, Parms);
	}
}
