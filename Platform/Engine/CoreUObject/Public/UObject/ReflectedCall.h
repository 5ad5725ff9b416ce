// A call of a reflected function by name with named arguments, as content makes it: the parameter block
// starts from each parameter's default value, arguments are set by name (typed or as text), the call runs
// through ProcessEvent, and results and out parameters are read back by name.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

class COREUOBJECT_API FReflectedCall
{
public:
	FReflectedCall(UObject* InTarget, FName FunctionName);
	// A static function of a library class, called on its default object as the engine calls it.
	FReflectedCall(UClass* LibraryClass, FName FunctionName);
	~FReflectedCall();
	UE_NONCOPYABLE(FReflectedCall)

	bool IsValid() const { return Function != nullptr; }
	UFunction* GetFunction() const { return Function; }
	FProperty* FindParameter(const TCHAR* Name) const;

	// Typed access; a parameter of another type (or a missing one) records an error and changes nothing.
	template <typename T>
	FReflectedCall& Set(const TCHAR* Name, const T& Value)
	{
		if (T* Slot = Slot_<T>(Name)) *Slot = Value;
		return *this;
	}
	FReflectedCall& SetObject(const TCHAR* Name, UObject* Value);
	bool SetFromText(const TCHAR* Name, const TCHAR* Text);
	// Sets a parameter from a value that Source describes (another call's result, say): a value of the same C++
	// type is copied as it is, an object only when it is of the parameter's class; any other goes through its text.
	bool SetFromValue(const TCHAR* Name, const FProperty* Source, const void* Value);
	template <typename T>
	T Get(const TCHAR* Name) const
	{
		const T* Slot = const_cast<FReflectedCall*>(this)->Slot_<T>(Name);
		return Slot ? *Slot : T();
	}
	UObject* GetObject(const TCHAR* Name) const;
	// The parameter's value in the call's parameter block, or null.
	const void* GetValuePtr(const TCHAR* Name) const;
	FString GetAsText(const TCHAR* Name) const;

	// Runs the call. False when the function was not found or an argument was refused.
	bool Invoke();
	const FString& GetError() const { return Error; }

private:
	template <typename T>
	T* Slot_(const TCHAR* Name)
	{
		FProperty* Param = FindParameter(Name);
		if (!Param)
		{
			Error += FString::Printf(TEXT("no parameter %s; "), Name);
			return nullptr;
		}
		if (Param->GetCppTypeId() != TPropertyTypeId<T>::Get())
		{
			Error += FString::Printf(TEXT("parameter %s is not of that type; "), Name);
			return nullptr;
		}
		return Param->ContainerPtrToValuePtr<T>(Parms);
	}

	UObject* Target = nullptr;
	UFunction* Function = nullptr;
	uint8* Parms = nullptr;
	FString Error;
};

// Resolves object names in text arguments ("object paths" or short names); the game program installs one.
struct COREUOBJECT_API FObjectTextResolver
{
	static TFunction<UObject*(const FString& Name, UClass* Class)>& Get();
};
