// Dynamic (Blueprint-bindable) delegates: bindings are an object and a function name, called through
// reflection. A binding whose object is gone is skipped.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/WeakObjectPtr.h"

// Stores event bindings as a weak object and a function name, so a binding does not keep its
// object alive. The typed Broadcast gives the multicast base a callback that writes the arguments
// into the parameter block of a bound function. The AddDynamic family of macros turns the function
// expression at the call site into the stored name.
struct COREUOBJECT_API FScriptDelegate
{
	FWeakObjectPtr Object;
	FName FunctionName;
	void BindUFunction(UObject* InObject, FName InFunctionName) { Object = InObject; FunctionName = InFunctionName; }
	// The function is not looked up here, so a live object with a name it does not have still
	// counts as bound.
	bool IsBound() const { return Object.IsValid() && !FunctionName.IsNone(); }
	UObject* GetUObject() const { return Object.Get(); }
	FName GetFunctionName() const { return FunctionName; }
	void Unbind() { Object.Reset(); FunctionName = FName(); }
	bool operator==(const FScriptDelegate& O) const { return Object == O.Object && FunctionName == O.FunctionName; }
	// Calls the bound function with a parameter block laid out as its parameters.
	void ProcessDelegate(void* Parameters) const;
	bool ExecuteIfBound() const;
};

class COREUOBJECT_API FMulticastScriptDelegate
{
public:
	void AddUnique(const FScriptDelegate& Delegate);
	void Add(const FScriptDelegate& Delegate) { AddUnique(Delegate); }
	void Remove(const FScriptDelegate& Delegate);
	void Remove(const UObject* Object, FName FunctionName);
	void RemoveAll(const UObject* Object);
	void Clear() { InvocationList.Empty(); }
	bool IsBound() const;
	bool Contains(const UObject* Object, FName FunctionName) const;
	int32 Num() const { return InvocationList.Num(); }
	// Calls every bound function with the parameters given in order (none for a parameterless event).
	void ProcessMulticastDelegate(const TFunction<void(UFunction*, uint8*)>& FillParameters) const;
	// Compares the lists element by element, so the same bindings added in another order are
	// unequal.
	bool operator==(const FMulticastScriptDelegate& O) const { return InvocationList == O.InvocationList; }

protected:
	TArray<FScriptDelegate> InvocationList;
};

namespace UE::Reflection
{
template <typename T>
void SetParameter(UFunction* Function, uint8* Parms, int32 Index, const T& Value)
{
	// The type id must match exactly: an int32 argument is not converted for a float parameter,
	// which keeps the value it had. Arguments beyond the function's last parameter are dropped.
	const TArray<FProperty*> Params = Function->GetParameters();
	if (Params.IsValidIndex(Index) && Params[Index]->GetCppTypeId() == TPropertyTypeId<T>::Get())
	{
		*Params[Index]->ContainerPtrToValuePtr<T>(Parms) = Value;
	}
}
} // namespace UE::Reflection

template <typename Signature> class TDynamicMulticastDelegate;

template <typename... ParamTypes>
class TDynamicMulticastDelegate<void(ParamTypes...)> : public FMulticastScriptDelegate
{
public:
	void Broadcast(ParamTypes... Params) const
	{
		ProcessMulticastDelegate([&](UFunction* Function, uint8* Parms) {
			// The comma fold runs left to right, pairing the first argument with parameter 0, the
			// second with 1. Index is local to the callback, so each call of it starts again at 0.
			int32 Index = 0;
			(UE::Reflection::SetParameter(Function, Parms, Index++, Params), ...);
		});
	}
	// The unnamed member pointer only makes the compiler check the class and the parameter types;
	// the binding itself keeps just the name.
	template <typename UserClass>
	void __Internal_AddDynamic(UserClass* Object, void (UserClass::*)(ParamTypes...), const TCHAR* FunctionName)
	{
		FScriptDelegate Delegate;
		Delegate.BindUFunction(Object, ShortFunctionName(FunctionName));
		AddUnique(Delegate);
	}
	template <typename UserClass>
	void __Internal_RemoveDynamic(UserClass* Object, void (UserClass::*)(ParamTypes...), const TCHAR* FunctionName)
	{
		Remove(Object, ShortFunctionName(FunctionName));
	}
	template <typename UserClass>
	bool __Internal_IsAlreadyBound(UserClass* Object, void (UserClass::*)(ParamTypes...), const TCHAR* FunctionName) const
	{
		return Contains(Object, ShortFunctionName(FunctionName));
	}

private:
	static FName ShortFunctionName(const TCHAR* Qualified)
	{
		FString Name(Qualified);
		// Keeps what follows the last "::". For "&AMyActor::OnHit" it is found at 9, and Mid(11)
		// gives "OnHit".
		int32 At = Name.Find(TEXT("::"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		return FName(At == INDEX_NONE ? Name : Name.Mid(At + 2));
	}
};

// #FuncName captures the argument's spelling, so write &Class::Method at the call; a variable
// holding the pointer would bind the variable's own name.
#define AddDynamic(UserObject, FuncName) __Internal_AddDynamic(UserObject, FuncName, TEXT(#FuncName))
#define RemoveDynamic(UserObject, FuncName) __Internal_RemoveDynamic(UserObject, FuncName, TEXT(#FuncName))
#define IsAlreadyBound(UserObject, FuncName) __Internal_IsAlreadyBound(UserObject, FuncName, TEXT(#FuncName))

#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name) \
	struct Name : public TDynamicMulticastDelegate<void()> {};
// P1 is discarded: arguments are matched by position and type, not by name.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, P1) \
	struct Name : public TDynamicMulticastDelegate<void(T1)> {};
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, P1, T2, P2) \
	struct Name : public TDynamicMulticastDelegate<void(T1, T2)> {};
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(Name, T1, P1, T2, P2, T3, P3) \
	struct Name : public TDynamicMulticastDelegate<void(T1, T2, T3)> {};
