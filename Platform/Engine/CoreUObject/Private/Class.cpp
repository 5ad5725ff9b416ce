/*
 * Builds the runtime type descriptions (classes, structs, enums, functions) and answers queries on
 * them. Built-in types are made on first use by their StaticClass. Compiled-in types take another
 * path: static registration objects only queue getter functions, and ProcessNewlyLoadedUObjects
 * later calls them, which leads to the Construct functions. Each of those creates the object,
 * gives it its name and outer, links its super type, then copies flags, specifiers and members.
 * Lookups walk the SuperStruct chain from the most derived type upwards.
 */
#include "UObject/Class.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UObjectGlobals.h"

#include <mutex>

void InitReflectionObject(UObject* Object, UClass* Class, FName Name, UObject* Outer);

namespace
{
UClass* MakeIntrinsicClass(const TCHAR* Name, UClass* Super, int32 Size, UClass::ClassConstructorType Constructor)
{
	UClass* Class = new UClass();
	// The class argument is null because asking for UClass::StaticClass() here would re-enter its
	// static initialiser while UClass itself is being built.
	InitReflectionObject(Class, nullptr, FName(Name), CreatePackage(TEXT("/Script/CoreUObject")));
	Class->SuperStruct = Super;
	Class->PropertiesSize = Size;
	Class->ClassConstructor = Constructor;
	Class->ClassFlags = CLASS_Native | CLASS_Intrinsic | CLASS_Constructed;
	return Class;
}
} // namespace

// The function-local static builds the class once, on the first call. SuperExpr is evaluated as an
// argument, so the super class exists before the class that links to it.
#define IMPLEMENT_INTRINSIC_CLASS(Type, Name, SuperExpr, Constructor) \
	UClass* Type::StaticClass() \
	{ \
		static UClass* Class = MakeIntrinsicClass(TEXT(Name), SuperExpr, int32(sizeof(Type)), Constructor); \
		return Class; \
	}

// Only UObject has a constructor here. The other intrinsic classes pass null, so GetDefaultObject
// creates nothing for them.
IMPLEMENT_INTRINSIC_CLASS(UObject, "Object", nullptr, []() -> UObject* { return new UObject(); })
IMPLEMENT_INTRINSIC_CLASS(UField, "Field", UObject::StaticClass(), nullptr)
IMPLEMENT_INTRINSIC_CLASS(UStruct, "Struct", UField::StaticClass(), nullptr)
IMPLEMENT_INTRINSIC_CLASS(UScriptStruct, "ScriptStruct", UStruct::StaticClass(), nullptr)
IMPLEMENT_INTRINSIC_CLASS(UFunction, "Function", UStruct::StaticClass(), nullptr)
IMPLEMENT_INTRINSIC_CLASS(UDelegateFunction, "DelegateFunction", UFunction::StaticClass(), nullptr)
IMPLEMENT_INTRINSIC_CLASS(UEnum, "Enum", UField::StaticClass(), nullptr)
IMPLEMENT_INTRINSIC_CLASS(UClass, "Class", UStruct::StaticClass(), nullptr)
IMPLEMENT_INTRINSIC_CLASS(UPackage, "Package", UObject::StaticClass(), nullptr)

// ---- fields -------------------------------------------------------------------------------------------------

namespace
{
const FString& EmptyString()
{
	// One lasting empty string, so that GetMetaData can return a reference even when the key is
	// missing.
	static const FString Empty;
	return Empty;
}
} // namespace

bool UField::HasSpecifier(const TCHAR* Specifier) const
{
	// FString's == ignores ASCII case, so a specifier matches however it is capitalised.
	return Specifiers.ContainsByPredicate([&](const FString& S) { return S == Specifier; });
}

const FString& UField::GetMetaData(FName Key) const
{
	const FString* Value = MetaData.Find(Key);
	return Value ? *Value : EmptyString();
}

// A struct owns its properties; anything passed to AddProperty is deleted here and must not be
// freed elsewhere.
UStruct::~UStruct()
{
	for (FProperty* Property : Properties) delete Property;
}

// The walk starts at this struct, so a type counts as a child of itself. A null base gives false.
bool UStruct::IsChildOf(const UStruct* SomeBase) const
{
	for (const UStruct* S = this; S; S = S->SuperStruct)
	{
		if (S == SomeBase) return true;
	}
	return false;
}

TArray<FProperty*> UStruct::GetAllProperties() const
{
	// Recursing first puts inherited properties ahead of the struct's own, from the root type
	// down.
	TArray<FProperty*> Result = SuperStruct ? SuperStruct->GetAllProperties() : TArray<FProperty*>();
	Result.Append(Properties);
	return Result;
}

FProperty* UStruct::FindPropertyByName(FName InName) const
{
	// Own properties are searched before inherited ones, so a property in a derived type hides one
	// of the same name in its base.
	for (const UStruct* S = this; S; S = S->SuperStruct)
	{
		for (FProperty* Property : S->Properties)
		{
			if (Property->GetFName() == InName) return Property;
		}
	}
	return nullptr;
}

void UStruct::AddProperty(FProperty* Property)
{
	Property->Owner = this;
	// Next links only the properties of this one struct, in the order added; the chain does not
	// continue into the super type.
	if (Properties.Num() > 0) Properties.Last()->Next = Property;
	Properties.Add(Property);
}

// ---- functions ----------------------------------------------------------------------------------------------

FProperty* UFunction::GetReturnProperty() const
{
	for (FProperty* Property : Properties)
	{
		if (Property->HasAnyPropertyFlags(CPF_ReturnParm)) return Property;
	}
	return nullptr;
}

// Null when the outer is a package, as it is for functions constructed without an owner.
UClass* UFunction::GetOwnerClass() const { return Cast<UClass>(GetOuter()); }

void UFunction::Invoke(UObject* Obj, FFrame& Stack, void* const Result)
{
	// Without a native function the call does nothing and leaves Result untouched.
	if (Func) Func(Obj, Stack, Result);
}

// Call after the last AddProperty, since it reads the finished list. NumParms includes the return
// value, and the casts limit the count to 8 bits and the offset to 16.
void UFunction::FinalizeParameters()
{
	NumParms = uint8(Properties.Num());
	if (FProperty* Return = GetReturnProperty()) ReturnValueOffset = uint16(Return->GetOffset_ForInternal());
}

// ---- enumerations -------------------------------------------------------------------------------------------

FString UEnum::GetNameStringByIndex(int32 Index) const
{
	// Also catches INDEX_NONE, so looking up the name of an unknown value yields an empty string.
	if (!Names.IsValidIndex(Index)) return FString();
	FString Full = Names[Index].Key.ToString();
	// Strips the enum's prefix: in "EColor::Red" the separator is at 6, so the text from 8 on,
	// "Red", is returned. Names without a separator come back whole.
	const int32 At = Full.Find(TEXT("::"), ESearchCase::CaseSensitive);
	return At == INDEX_NONE ? Full : Full.Mid(At + 2);
}

int32 UEnum::GetIndexByValue(int64 Value) const
{
	// If several enumerators share a value, the first one listed wins.
	return Names.IndexOfByPredicate([&](const TPair<FName, int64>& P) { return P.Value == Value; });
}

FString UEnum::GetNameStringByValue(int64 Value) const { return GetNameStringByIndex(GetIndexByValue(Value)); }

FName UEnum::GetNameByValue(int64 Value) const { return GetNameByIndex(GetIndexByValue(Value)); }

int64 UEnum::GetValueByNameString(const FString& Name) const
{
	for (int32 I = 0; I < Names.Num(); ++I)
	{
		// Accepts both the short and the fully qualified spelling, ignoring ASCII case.
		if (GetNameStringByIndex(I) == Name || Names[I].Key.ToString() == Name) return Names[I].Value;
	}
	return INDEX_NONE;
}

int64 UEnum::GetMaxEnumValue() const
{
	// Starting from zero means an empty enum, or one with only negative values, reports 0.
	int64 Max = 0;
	for (const auto& P : Names) Max = FMath::Max(Max, P.Value);
	return Max;
}

bool UEnum::IsValidEnumValue(int64 Value) const { return GetIndexByValue(Value) != INDEX_NONE; }

// ---- classes ------------------------------------------------------------------------------------------------

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
	// The defaults are made on first request. The creating flag stops a constructor that asks for
	// its own class's defaults from recursing; such a nested call gets the pointer as it stands,
	// still null.
	if (!ClassDefaultObject && bCreateIfNeeded && !bCreatingDefaultObject && ClassConstructor)
	{
		bCreatingDefaultObject = true;
		UClass* Self = const_cast<UClass*>(this);
		UObject* Outer = GetOuter() ? GetOuter() : GetTransientPackage();
		UObject* Defaults = StaticConstructObject_Internal(Self, Outer, FName(FString(TEXT("Default__")) + GetName()), RF_ClassDefaultObject | RF_Public);
		// Stored before LoadConfig, so code that asks for the defaults while config loads already
		// gets this object.
		Self->ClassDefaultObject = Defaults;
		if (Defaults && HasAnyClassFlags(CLASS_Config)) Defaults->LoadConfig();
		bCreatingDefaultObject = false;
	}
	return ClassDefaultObject;
}

void UClass::AddFunction(UFunction* Function) { Functions.Add(Function); }

UFunction* UClass::FindFunctionByName(FName InName, bool bIncludeSuper) const
{
	// Searches the most derived class first, so an override is found before the base version.
	// Without bIncludeSuper the loop ends after one class.
	for (const UClass* C = this; C; C = bIncludeSuper ? C->GetSuperClass() : nullptr)
	{
		for (UFunction* Function : C->Functions)
		{
			if (Function->GetFName() == InName) return Function;
		}
	}
	return nullptr;
}

FString UClass::GetPrefixCPP() const
{
	// A class gets the A prefix if it or any ancestor is named Actor; the test goes by name, not
	// by a class pointer.
	for (const UClass* C = this; C; C = C->GetSuperClass())
	{
		if (C->GetName() == TEXT("Actor")) return TEXT("A");
	}
	return TEXT("U");
}

void GetDerivedClasses(const UClass* Parent, TArray<UClass*>& Results, bool bRecursive)
{
	for (UObject* Object : [] { TArray<UObject*> All; GetObjectsOfClass(UClass::StaticClass(), All, true); return All; }())
	{
		UClass* Class = static_cast<UClass*>(Object);
		// IsChildOf is true for the parent itself, so it has to be left out here.
		if (Class == Parent) continue;
		if (bRecursive ? Class->IsChildOf(Parent) : Class->GetSuperClass() == Parent) Results.Add(Class);
	}
}

// ---- construction of compiled-in types ----------------------------------------------------------------------

namespace UE::Reflection
{
namespace
{
template <typename FieldType>
void ApplySpecifiers(FieldType* Field, std::initializer_list<const TCHAR*> Specifiers,
	std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> MetaData = {})
{
	for (const TCHAR* S : Specifiers) Field->Specifiers.Add(S);
	for (const auto& M : MetaData) Field->MetaData.Add(FName(M.first), FString(M.second));
}
} // namespace

UClass* ConstructClass(const FClassParams& Params)
{
	UClass* Class = new UClass();
	InitReflectionObject(Class, nullptr, FName(Params.Name), CreatePackage(Params.Package));
	// Calling the getter yields the super class on demand, so classes need not be registered in
	// order of inheritance.
	Class->SuperStruct = Params.SuperClass ? Params.SuperClass() : nullptr;
	Class->ClassFlags = Params.Flags | CLASS_Native | CLASS_Constructed;
	Class->ClassConfigName = Params.ConfigName ? FName(Params.ConfigName) : FName();
	// A config name is inherited only if the class gives none of its own, while the config flag
	// below is passed on either way.
	if (!Params.ConfigName && Class->GetSuperClass() && !Class->GetSuperClass()->ClassConfigName.IsNone())
	{
		Class->ClassConfigName = Class->GetSuperClass()->ClassConfigName;
	}
	if (Class->GetSuperClass() && Class->GetSuperClass()->HasAnyClassFlags(CLASS_Config)) Class->ClassFlags = Class->ClassFlags | CLASS_Config;
	Class->PropertiesSize = Params.Size;
	Class->MinAlignment = Params.Alignment;
	Class->ClassConstructor = Params.Constructor;
	// Has to come before the inline-creation check, which looks for a specifier on this class.
	ApplySpecifiers(Class, Params.Specifiers, Params.MetaData);
	// Being creatable inline is inherited, as in the engine, unless a subclass opts out.
	if (Class->GetSuperClass() && Class->GetSuperClass()->HasAnyClassFlags(CLASS_EditInlineNew) && !Class->HasSpecifier(TEXT("NotEditInlineNew")))
	{
		Class->ClassFlags = Class->ClassFlags | CLASS_EditInlineNew;
	}
	// Runs last, so the callback sees the class with its size, flags and super class in place.
	if (Params.Build) Params.Build(Class);
	return Class;
}

UScriptStruct* ConstructStruct(const FStructParams& Params)
{
	UScriptStruct* Struct = new UScriptStruct();
	InitReflectionObject(Struct, nullptr, FName(Params.Name), CreatePackage(Params.Package));
	Struct->SuperStruct = Params.SuperStruct ? Params.SuperStruct() : nullptr;
	Struct->StructOps = Params.Ops;
	// Size and alignment come from the struct's operations table, not from separate parameters as
	// with classes.
	Struct->PropertiesSize = Params.Ops.Size;
	Struct->MinAlignment = Params.Ops.Alignment;
	ApplySpecifiers(Struct, Params.Specifiers);
	// The flag is derived from the specifiers, so they must be applied first.
	if (Struct->HasSpecifier(TEXT("BlueprintType"))) Struct->StructFlags = EStructFlags(Struct->StructFlags | STRUCT_BlueprintType);
	if (Params.Build) Params.Build(Struct);
	return Struct;
}

UEnum* ConstructEnum(const FEnumParams& Params)
{
	UEnum* Enum = new UEnum();
	InitReflectionObject(Enum, nullptr, FName(Params.Name), CreatePackage(Params.Package));
	Enum->CppType = Params.CppType;
	Enum->CppForm = Params.Form;
	Enum->UnderlyingSize = Params.UnderlyingSize;
	// The order of the list is kept, and it sets the index that the lookups by index use.
	for (const auto& Entry : Params.Names) Enum->Names.Add(TPair<FName, int64>(FName(Entry.first), Entry.second));
	ApplySpecifiers(Enum, Params.Specifiers);
	return Enum;
}

UFunction* ConstructFunction(UClass* Owner, const TCHAR* Package, const FFunctionParams& Params, bool bIsDelegate)
{
	UFunction* Function = bIsDelegate ? new UDelegateFunction() : new UFunction();
	// A function without an owner class is placed in the named package.
	UObject* Outer = Owner ? static_cast<UObject*>(Owner) : CreatePackage(Package);
	InitReflectionObject(Function, nullptr, FName(Params.Name), Outer);
	Function->FunctionFlags = Params.Flags;
	Function->Func = Params.Func;
	Function->ParmsSize = uint16(Params.ParmsSize);
	Function->PropertiesSize = Params.ParmsSize;
	Function->MinAlignment = Params.ParmsAlignment;
	// Ownership of each parameter passes to the function. All must be added before
	// FinalizeParameters counts them and looks for the return value.
	for (FProperty* Parameter : Params.Parameters) Function->AddProperty(Parameter);
	Function->FinalizeParameters();
	ApplySpecifiers(Function, Params.Specifiers, Params.MetaData);
	// Signatures belong to their class or package but are not functions to call on it.
	if (Owner && !bIsDelegate) Owner->AddFunction(Function);
	if (Owner && bIsDelegate)
	{
		// Nothing else refers to a signature declared inside a class; it lives as long as the class, like every
		// other reflection object.
		static TArray<UFunction*>* ClassScopedSignatures = new TArray<UFunction*>();
		ClassScopedSignatures->Add(Function);
	}
	return Function;
}

namespace
{
struct FPendingRegistrations
{
	std::mutex Mutex;
	TArray<UClass* (*)()> Classes;
	TArray<UScriptStruct* (*)()> Structs;
	TArray<UEnum* (*)()> Enums;
	TArray<UFunction* (*)()> Signatures;
};
FPendingRegistrations& Pending()
{
	// A local static is ready on first use, so registration objects in other source files can
	// reach it whatever the order of static initialisation.
	static FPendingRegistrations P;
	return P;
}
} // namespace

// Only stores the getters; no reflection object is built during static initialisation. The unnamed
// first argument is ignored.
FRegisterCompiledInInfo::FRegisterCompiledInInfo(const TCHAR*, std::initializer_list<UClass* (*)()> Classes,
	std::initializer_list<UScriptStruct* (*)()> Structs, std::initializer_list<UEnum* (*)()> Enums,
	std::initializer_list<UFunction* (*)()> Signatures)
{
	FPendingRegistrations& P = Pending();
	std::lock_guard<std::mutex> Lock(P.Mutex);
	for (auto F : Enums) P.Enums.Add(F);
	for (auto F : Structs) P.Structs.Add(F);
	for (auto F : Classes) P.Classes.Add(F);
	for (auto F : Signatures) P.Signatures.Add(F);
}
} // namespace UE::Reflection

void ProcessNewlyLoadedUObjects()
{
	auto& P = UE::Reflection::Pending();
	TArray<UClass* (*)()> Classes;
	TArray<UScriptStruct* (*)()> Structs;
	TArray<UEnum* (*)()> Enums;
	TArray<UFunction* (*)()> Signatures;
	{
		// The lists are moved out under the lock and called after it is released. A getter that
		// registered more types would otherwise block on the mutex its own thread holds. The move
		// also empties the queues, so a later call handles only new entries.
		std::lock_guard<std::mutex> Lock(P.Mutex);
		Classes = MoveTemp(P.Classes);
		Structs = MoveTemp(P.Structs);
		Enums = MoveTemp(P.Enums);
		Signatures = MoveTemp(P.Signatures);
	}
	// Classes come last, so the enums, structs and signatures of this batch have been requested by
	// the time the class getters run.
	for (auto F : Enums) F();
	for (auto F : Structs) F();
	for (auto F : Signatures) F();
	for (auto F : Classes) F();
}
