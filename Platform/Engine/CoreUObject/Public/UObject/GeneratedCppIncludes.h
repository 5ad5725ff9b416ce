// What the header tool's generated code includes and calls.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"
#include "UObject/WeakObjectPtr.h"
#include "UObject/NoExportTypes.h"

namespace UE::Reflection
{
struct FClassParams
{
	const TCHAR* Package;
	const TCHAR* Name;
	UClass* (*SuperClass)();
	EClassFlags Flags;
	const TCHAR* ConfigName;
	int32 Size;
	int32 Alignment;
	UClass::ClassConstructorType Constructor;
	void (*Build)(UClass*);
	std::initializer_list<const TCHAR*> Specifiers;
	std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> MetaData;
};
COREUOBJECT_API UClass* ConstructClass(const FClassParams& Params);

struct FStructParams
{
	const TCHAR* Package;
	const TCHAR* Name;
	UScriptStruct* (*SuperStruct)();
	FPropertyValueOps Ops;
	void (*Build)(UScriptStruct*);
	std::initializer_list<const TCHAR*> Specifiers;
};
COREUOBJECT_API UScriptStruct* ConstructStruct(const FStructParams& Params);

struct FEnumParams
{
	const TCHAR* Package;
	const TCHAR* Name;
	const TCHAR* CppType;
	UEnum::ECppForm Form;
	int32 UnderlyingSize;
	std::initializer_list<std::pair<const TCHAR*, int64>> Names;
	std::initializer_list<const TCHAR*> Specifiers;
};
COREUOBJECT_API UEnum* ConstructEnum(const FEnumParams& Params);

struct FFunctionParams
{
	const TCHAR* Name;
	EFunctionFlags Flags;
	FNativeFuncPtr Func;
	int32 ParmsSize;
	int32 ParmsAlignment;
	std::initializer_list<FProperty*> Parameters;
	std::initializer_list<const TCHAR*> Specifiers;
	std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> MetaData;
};
// Adds a function to Owner (a class), or makes a delegate signature when bIsDelegate (Owner may be a class
// or null for a signature at package level).
COREUOBJECT_API UFunction* ConstructFunction(UClass* Owner, const TCHAR* Package, const FFunctionParams& Params, bool bIsDelegate = false);

// Called by each generated file at static initialisation; the registered functions construct the types.
struct COREUOBJECT_API FRegisterCompiledInInfo
{
	FRegisterCompiledInInfo(const TCHAR* Package, std::initializer_list<UClass* (*)()> Classes,
		std::initializer_list<UScriptStruct* (*)()> Structs, std::initializer_list<UEnum* (*)()> Enums,
		std::initializer_list<UFunction* (*)()> Signatures = {});
};

template <typename T>
UObject* DefaultConstruct() { return new T(); }
template <typename T>
UObject* InitializerConstruct() { return new T(FObjectInitializer::Get()); }
} // namespace UE::Reflection
