// The reflection objects: structures, classes, functions and enumerations, as the header tool builds them.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/UnrealType.h"

class COREUOBJECT_API UField : public UObject
{
public:
	static UClass* StaticClass();
	using Super = UObject;
	// Specifiers and metadata as declared.
	TArray<FString> Specifiers;
	TMap<FName, FString> MetaData;
	bool HasSpecifier(const TCHAR* Specifier) const;
	bool HasMetaData(FName Key) const { return MetaData.Contains(Key); }
	const FString& GetMetaData(FName Key) const;
};

class COREUOBJECT_API UStruct : public UField
{
public:
	static UClass* StaticClass();
	using Super = UField;
	~UStruct() override;

	UStruct* GetSuperStruct() const { return SuperStruct; }
	bool IsChildOf(const UStruct* SomeBase) const;
	// Own properties in declaration order (the super's come first when iterating with TFieldIterator).
	const TArray<FProperty*>& GetOwnProperties() const { return Properties; }
	TArray<FProperty*> GetAllProperties() const;
	FProperty* FindPropertyByName(FName InName) const;
	int32 GetPropertiesSize() const { return PropertiesSize; }
	int32 GetMinAlignment() const { return MinAlignment; }
	void AddProperty(FProperty* Property);

	UStruct* SuperStruct = nullptr;
	int32 PropertiesSize = 0;
	int32 MinAlignment = 1;

protected:
	TArray<FProperty*> Properties;
};

template <typename T>
class TFieldIterator
{
public:
	explicit TFieldIterator(const UStruct* Struct) : Fields(Struct ? Struct->GetAllProperties() : TArray<FProperty*>()) {}
	explicit operator bool() const { return Index < Fields.Num(); }
	TFieldIterator& operator++() { Advance(); return *this; }
	T* operator*() const { return static_cast<T*>(Fields[Index]); }
	T* operator->() const { return static_cast<T*>(Fields[Index]); }
private:
	void Advance()
	{
		++Index;
		while (Index < Fields.Num() && !CastField<T>(Fields[Index])) ++Index;
	}
	TArray<FProperty*> Fields;
	int32 Index = 0;
};

class COREUOBJECT_API UScriptStruct : public UStruct
{
public:
	static UClass* StaticClass();
	using Super = UStruct;
	FPropertyValueOps StructOps;
	EStructFlags StructFlags = STRUCT_Native;
	void InitializeStruct(void* Dest) const { StructOps.Construct(Dest); }
	void DestroyStruct(void* Dest) const { StructOps.Destruct(Dest); }
	void CopyScriptStruct(void* Dest, const void* Src) const { StructOps.Copy(Dest, Src); }
	int32 GetStructureSize() const { return StructOps.Size; }
	FString GetStructCPPName() const { return FString(TEXT("F")) + GetName(); }
};

struct FFrame
{
	// The function's parameter block, laid out as the function's parameter properties.
	uint8* Locals = nullptr;
	UFunction* Node = nullptr;
	UObject* Object = nullptr;
};

class COREUOBJECT_API UFunction : public UStruct
{
public:
	static UClass* StaticClass();
	using Super = UStruct;

	EFunctionFlags FunctionFlags = FUNC_None;
	FNativeFuncPtr Func = nullptr;
	uint8 NumParms = 0;
	uint16 ParmsSize = 0;
	uint16 ReturnValueOffset = 0xffff;

	bool HasAnyFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) != 0; }
	bool HasAllFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) == Flags; }
	FProperty* GetReturnProperty() const;
	// Parameters (and the return value, last) in declaration order.
	TArray<FProperty*> GetParameters() const { return Properties; }
	UClass* GetOwnerClass() const;
	void Invoke(UObject* Obj, FFrame& Stack, void* const Result);
	// Builds the parameter block's layout after the header tool added the parameters.
	void FinalizeParameters();
};

class COREUOBJECT_API UDelegateFunction : public UFunction
{
public:
	static UClass* StaticClass();
	using Super = UFunction;
};

class COREUOBJECT_API UEnum : public UField
{
public:
	static UClass* StaticClass();
	using Super = UField;
	enum class ECppForm : uint8 { Regular, Namespaced, EnumClass };

	// Names with their values in declaration order; the generated "<Enum>_MAX" ends the list, as the engine's.
	TArray<TPair<FName, int64>> Names;
	ECppForm CppForm = ECppForm::EnumClass;
	FString CppType;
	int32 UnderlyingSize = 1;

	int32 NumEnums() const { return Names.Num(); }
	FName GetNameByIndex(int32 Index) const { return Names.IsValidIndex(Index) ? Names[Index].Key : NAME_None; }
	int64 GetValueByIndex(int32 Index) const { return Names.IsValidIndex(Index) ? Names[Index].Value : INDEX_NONE; }
	// The short name ("Profile_High"), without the "Enum::" prefix.
	FString GetNameStringByIndex(int32 Index) const;
	FString GetNameStringByValue(int64 Value) const;
	FName GetNameByValue(int64 Value) const;
	int64 GetValueByNameString(const FString& Name) const;
	int64 GetMaxEnumValue() const;
	bool IsValidEnumValue(int64 Value) const;
	int32 GetIndexByValue(int64 Value) const;
};

class FObjectInitializer;

class COREUOBJECT_API UClass : public UStruct
{
public:
	static UClass* StaticClass();
	using Super = UStruct;
	using ClassConstructorType = UObject* (*)();

	EClassFlags ClassFlags = CLASS_Native;
	FName ClassConfigName;
	ClassConstructorType ClassConstructor = nullptr;
	UObject* ClassDefaultObject = nullptr;
	UClass* ClassWithin = nullptr;

	UClass* GetSuperClass() const { return static_cast<UClass*>(SuperStruct); }
	bool HasAnyClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) != 0; }
	bool HasAllClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) == Flags; }
	// The class default object, made (and its config loaded) on first use.
	UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
	template <typename T> T* GetDefaultObject() const { return static_cast<T*>(GetDefaultObject()); }
	FName GetConfigName() const { return ClassConfigName; }

	void AddFunction(UFunction* Function);
	// Own functions in declaration order.
	const TArray<UFunction*>& GetOwnFunctions() const { return Functions; }
	UFunction* FindFunctionByName(FName InName, bool bIncludeSuper = true) const;
	FString GetPrefixCPP() const;

private:
	TArray<UFunction*> Functions;
	mutable bool bCreatingDefaultObject = false;
};

class COREUOBJECT_API UPackage : public UObject
{
public:
	static UClass* StaticClass();
	using Super = UObject;
};

// Every class that derives from Parent (not Parent itself), in registration order.
COREUOBJECT_API void GetDerivedClasses(const UClass* Parent, TArray<UClass*>& Results, bool bRecursive = true);
