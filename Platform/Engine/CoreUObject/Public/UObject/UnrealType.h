// Reflected properties: the name, type, offset and flags of a member or parameter, and the operations that
// construct, copy, destroy, compare and convert its value to and from text.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <concepts>
#include <type_traits>

// Describes a value by its offset, flags and a table of type-erased functions, so that code
// holding only an FProperty can construct, copy, compare, print and parse a member. The builders
// at the end choose the property class from the C++ type at compile time and mostly fill its table
// with FPropertyValueOps::Make. Callers turn a container address into a value address with
// ContainerPtrToValuePtr and pass that to the value operations; the _InContainer forms do both
// steps. Properties that hold strong object references expose them through VisitReferences.
class UClass;
class UEnum;
class UFunction;
class UObject;
class UScriptStruct;
class UStruct;

// One id per C++ type, so that typed access to a property can check what it holds.
template <typename T>
struct TPropertyTypeId
{
	static const void* Get()
	{
		// The address is the id and the value is never read: each T has its own static, and
		// distinct objects have distinct addresses. An enum and its underlying integer therefore
		// have different ids.
		static const char Id = 0;
		return &Id;
	}
};

// The operations of one C++ type behind void pointers. Nothing checks the pointers, so each must
// address storage of the right type, size and alignment.
struct FPropertyValueOps
{
	int32 Size = 0;
	int32 Alignment = 1;
	void (*Construct)(void*) = nullptr;
	void (*Destruct)(void*) = nullptr;
	void (*Copy)(void*, const void*) = nullptr;
	bool (*Identical)(const void*, const void*) = nullptr;
	const void* TypeId = nullptr;

	template <typename T>
	static FPropertyValueOps Make()
	{
		FPropertyValueOps Ops;
		Ops.Size = int32(sizeof(T));
		Ops.Alignment = int32(alignof(T));
		// Placement new needs raw storage; running it over a live value would skip that value's
		// destructor. T() also value-initialises, so numbers start at 0 and pointers at null.
		Ops.Construct = [](void* P) { new (P) T(); };
		Ops.Destruct = [](void* P) { static_cast<T*>(P)->~T(); };
		// This assigns rather than constructs, so the destination must already hold a constructed
		// value.
		Ops.Copy = [](void* D, const void* S) { *static_cast<T*>(D) = *static_cast<const T*>(S); };
		// A type without operator== is still accepted, but its Identical stays null, so test the
		// pointer before calling it.
		if constexpr (std::is_copy_assignable_v<T> && requires(const T& A, const T& B) { A == B; })
		{
			Ops.Identical = [](const void* A, const void* B) { return bool(*static_cast<const T*>(A) == *static_cast<const T*>(B)); };
		}
		Ops.TypeId = TPropertyTypeId<T>::Get();
		return Ops;
	}
};

// Describes a member without holding its value: one instance serves any number of containers, and
// the caller passes in the address to work on. The class is abstract because the text conversions
// depend on the kind of value.
class COREUOBJECT_API FProperty
{
public:
	FProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const FPropertyValueOps& InOps);
	virtual ~FProperty() = default;

	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	FString GetNameCPP() const { return Name.ToString(); }
	int32 GetOffset_ForInternal() const { return Offset; }
	int32 GetSize() const { return Ops.Size; }
	int32 GetElementSize() const { return Ops.Size; }
	int32 GetMinAlignment() const { return Ops.Alignment; }
	int32 ArrayDim = 1;
	EPropertyFlags PropertyFlags;
	bool HasAnyPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) != 0; }
	// With Flags of zero this returns true, while HasAnyPropertyFlags returns false.
	bool HasAllPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) == Flags; }
	const void* GetCppTypeId() const { return Ops.TypeId; }
	const FPropertyValueOps& GetValueOps() const { return Ops; }

	// The specifiers as declared (for example "EditAnywhere", "Config"), and the other metadata.
	TArray<FString> Specifiers;
	TMap<FName, FString> MetaData;
	bool HasSpecifier(const TCHAR* Specifier) const;
	bool HasMetaData(FName Key) const { return MetaData.Contains(Key); }
	const FString& GetMetaData(FName Key) const;

	// The C++ type as the declaration spells it (for example "TArray<UCameraComponent*>").
	virtual FString GetCPPType() const { return CppType; }
	FString CppType;
	// Owner and Next are plain links that the destructor leaves alone, so deleting one property
	// does not delete the rest of a chain.
	UStruct* Owner = nullptr;
	FProperty* Next = nullptr;

	template <typename T = void>
	T* ContainerPtrToValuePtr(void* Container, int32 Index = 0) const
	{
		// With Offset 16, Size 4 and Index 2 the value lies 16 + 2 * 4 = 24 bytes into the
		// container. Index is not checked against ArrayDim, nor T against the type id, so callers
		// must know both.
		return reinterpret_cast<T*>(static_cast<uint8*>(Container) + Offset + Index * Ops.Size);
	}
	template <typename T = void>
	const T* ContainerPtrToValuePtr(const void* Container, int32 Index = 0) const
	{
		return reinterpret_cast<const T*>(static_cast<const uint8*>(Container) + Offset + Index * Ops.Size);
	}

	// Pairs with DestroyValue: initialise raw storage once, copy into it as often as needed, then
	// destroy it once before the memory is freed.
	void InitializeValue(void* Dest) const { Ops.Construct(Dest); }
	void DestroyValue(void* Dest) const { Ops.Destruct(Dest); }
	void CopyCompleteValue(void* Dest, const void* Src) const { Ops.Copy(Dest, Src); }
	void InitializeValue_InContainer(void* Container) const { InitializeValue(ContainerPtrToValuePtr(Container)); }
	void DestroyValue_InContainer(void* Container) const { DestroyValue(ContainerPtrToValuePtr(Container)); }
	// The same offset is applied to both sides, so Dest and Src must be containers with the same
	// layout.
	void CopyCompleteValue_InContainer(void* Dest, const void* Src) const
	{
		CopyCompleteValue(ContainerPtrToValuePtr(Dest), ContainerPtrToValuePtr(Src));
	}
	virtual bool Identical(const void* A, const void* B) const;

	// Text forms, as the engine's config files and command lines write values.
	virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue) const = 0;
	// True when the text was understood; the value is then written.
	virtual bool ImportText(const TCHAR* Buffer, void* PropertyValue) const = 0;

	// Object references inside the value, for the garbage collector; each slot may be set to null.
	virtual void VisitReferences(void* PropertyValue, const TFunction<void(UObject*&)>& Visitor) const {}
	// A property kind that holds strong references must override this together with
	// VisitReferences, whose default visits nothing.
	virtual bool ContainsObjectReference() const { return false; }

private:
	FName Name;
	int32 Offset;
	FPropertyValueOps Ops;
};

// Gives null when Field is null or of another kind. Base classes match too, so an FByteProperty
// also casts to TNumericProperty<uint8>.
template <typename FieldType>
FieldType* CastField(FProperty* Field) { return dynamic_cast<FieldType*>(Field); }
template <typename FieldType>
const FieldType* CastField(const FProperty* Field) { return dynamic_cast<const FieldType*>(Field); }

template <typename T>
class TNumericProperty : public FProperty
{
public:
	TNumericProperty(FName InName, int32 InOffset, EPropertyFlags InFlags)
		: FProperty(InName, InOffset, InFlags, FPropertyValueOps::Make<T>()) {}
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
	// V is the address of the value itself, not of its container; go through
	// ContainerPtrToValuePtr first.
	T GetPropertyValue(const void* V) const { return *static_cast<const T*>(V); }
	void SetPropertyValue(void* V, T Value) const { *static_cast<T*>(V) = Value; }
};

class FNumericProperty
{
};
using FInt8Property = TNumericProperty<int8>;
using FInt16Property = TNumericProperty<int16>;
using FIntProperty = TNumericProperty<int32>;
using FInt64Property = TNumericProperty<int64>;
using FUInt16Property = TNumericProperty<uint16>;
using FUInt32Property = TNumericProperty<uint32>;
using FUInt64Property = TNumericProperty<uint64>;
using FFloatProperty = TNumericProperty<float>;
using FDoubleProperty = TNumericProperty<double>;

class COREUOBJECT_API FByteProperty : public TNumericProperty<uint8>
{
public:
	// MakeValueProperty passes no enum for a uint8 member, so Enum can be null and users of it
	// must test for that.
	FByteProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, UEnum* InEnum = nullptr)
		: TNumericProperty<uint8>(InName, InOffset, InFlags), Enum(InEnum) {}
	UEnum* Enum;
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
};

class COREUOBJECT_API FBoolProperty : public FProperty
{
public:
	FBoolProperty(FName InName, int32 InOffset, EPropertyFlags InFlags)
		: FProperty(InName, InOffset, InFlags, FPropertyValueOps::Make<bool>()) {}
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
	bool GetPropertyValue(const void* V) const { return *static_cast<const bool*>(V); }
	void SetPropertyValue(void* V, bool Value) const { *static_cast<bool*>(V) = Value; }
};

class COREUOBJECT_API FStrProperty : public FProperty
{
public:
	FStrProperty(FName InName, int32 InOffset, EPropertyFlags InFlags)
		: FProperty(InName, InOffset, InFlags, FPropertyValueOps::Make<FString>()) {}
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
};

class COREUOBJECT_API FNameProperty : public FProperty
{
public:
	FNameProperty(FName InName, int32 InOffset, EPropertyFlags InFlags)
		: FProperty(InName, InOffset, InFlags, FPropertyValueOps::Make<FName>()) {}
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
};

// Enums differ in storage size, so the operations come from the caller, made for the actual enum
// type, while values pass through this interface as int64.
class COREUOBJECT_API FEnumProperty : public FProperty
{
public:
	FEnumProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const FPropertyValueOps& InOps, UEnum* InEnum)
		: FProperty(InName, InOffset, InFlags, InOps), Enum(InEnum) {}
	UEnum* GetEnum() const { return Enum; }
	int64 GetValue(const void* V) const;
	void SetValue(void* V, int64 Value) const;
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
private:
	UEnum* Enum;
};

// A reference to an object, by plain pointer or TObjectPtr. The class is resolved by name on first use, so that
// a header needs only a forward declaration of it.
class COREUOBJECT_API FObjectProperty : public FProperty
{
public:
	FObjectProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const TCHAR* InClassName);
	UClass* GetPropertyClass() const;
	FString PropertyClassName;
	// Reads the slot as a UObject* whatever class was declared. No pointer adjustment takes place,
	// so the UObject part must lie at the start of the object.
	UObject* GetObjectPropertyValue(const void* V) const { return *static_cast<UObject* const*>(V); }
	// Value is not compared with GetPropertyClass, so the caller must make sure that its class
	// fits the declared one.
	void SetObjectPropertyValue(void* V, UObject* Value) const { *static_cast<UObject**>(V) = Value; }
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
	void VisitReferences(void* PropertyValue, const TFunction<void(UObject*&)>& Visitor) const override;
	bool ContainsObjectReference() const override { return true; }
private:
	// Mutable so that the const GetPropertyClass can keep the class it has resolved.
	mutable UClass* PropertyClass = nullptr;
};

// Leaves VisitReferences and ContainsObjectReference at their defaults, so a weak reference is not
// reported and does not keep its object alive.
class COREUOBJECT_API FWeakObjectProperty : public FProperty
{
public:
	FWeakObjectProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const FPropertyValueOps& InOps, const TCHAR* InClassName)
		: FProperty(InName, InOffset, InFlags, InOps), PropertyClassName(InClassName) {}
	FString PropertyClassName;
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
};

// The struct's description travels with the property because the value operations treat the struct
// as a whole and know nothing of its members.
class COREUOBJECT_API FStructProperty : public FProperty
{
public:
	FStructProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const FPropertyValueOps& InOps, UScriptStruct* InStruct)
		: FProperty(InName, InOffset, InFlags, InOps), Struct(InStruct) {}
	UScriptStruct* Struct;
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
	void VisitReferences(void* PropertyValue, const TFunction<void(UObject*&)>& Visitor) const override;
	bool ContainsObjectReference() const override;
};

class COREUOBJECT_API FArrayProperty : public FProperty
{
public:
	// Element access for an array of any element type, through the array's own operations.
	struct FArrayOps
	{
		// Plain function pointers, so the lambdas assigned to them cannot capture; the array is
		// therefore passed to each call.
		int32 (*Num)(const void* Array);
		void (*Resize)(void* Array, int32 NewNum);
		// The returned address is good only until the array is resized, since growing may move the
		// elements. Fetch it again after Resize.
		void* (*GetElement)(void* Array, int32 Index);
	};
	FArrayProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const FPropertyValueOps& InOps, const FArrayOps& InArrayOps, FProperty* InInner)
		: FProperty(InName, InOffset, InFlags, InOps), Inner(InInner), ArrayOps(InArrayOps) {}
	// The array property owns its element property, so Inner must come from new and must not be
	// shared with another property.
	~FArrayProperty() override { delete Inner; }
	FProperty* Inner;
	FArrayOps ArrayOps;
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override;
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override;
	void VisitReferences(void* PropertyValue, const TFunction<void(UObject*&)>& Visitor) const override;
	// Inner is used without a null test, so an array property always needs an element property.
	bool ContainsObjectReference() const override { return Inner->ContainsObjectReference(); }
};

class COREUOBJECT_API FMulticastDelegateProperty : public FProperty
{
public:
	FMulticastDelegateProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const FPropertyValueOps& InOps, const TCHAR* InSignatureName)
		: FProperty(InName, InOffset, InFlags, InOps), SignatureFunctionName(InSignatureName) {}
	FString SignatureFunctionName;
	UFunction* GetSignatureFunction() const;
	// The text is "()" whatever is bound, and ImportText refuses any text, so bindings cannot be
	// carried through the text form.
	void ExportTextItem(FString& ValueStr, const void* PropertyValue) const override { ValueStr += TEXT("()"); }
	bool ImportText(const TCHAR* Buffer, void* PropertyValue) const override { return false; }
};
using FMulticastInlineDelegateProperty = FMulticastDelegateProperty;

// Builders that the header tool's generated code calls.
namespace UE::Reflection
{
template <typename T> struct TIsTArray : std::false_type {};
// Element exists only in this specialisation, so MakeArrayProperty does not compile for a type
// that is not a TArray.
template <typename T> struct TIsTArray<TArray<T>> : std::true_type { using Element = T; };

// Tests whether T supplies its own StaticStruct; MakeValueProperty asks this before it tries
// TBaseStructure.
template <typename T>
concept CHasStaticStruct = requires { { T::StaticStruct() } -> std::convertible_to<UScriptStruct*>; };
}

// Engine structs of the core module that reflection also knows (FVector, FDateTime, ...).
template <typename T> struct TBaseStructure;

// Declared without a body: an enum used with MakeValueProperty needs its own definition of this
// function, or the program will not link.
template <typename T> UEnum* StaticEnum();

namespace UE::Reflection
{
template <typename T>
concept CHasBaseStructure = requires { { TBaseStructure<T>::Get() } -> std::convertible_to<UScriptStruct*>; };

template <typename T>
FProperty* MakeValueProperty(const TCHAR* Name, int32 Offset, EPropertyFlags Flags)
{
	// The order matters: bool and uint8 are arithmetic types too, so they must be tested before
	// the general numeric case, which would otherwise take them. For example, float reaches the
	// third test and becomes a TNumericProperty<float>. The final assertion depends on T, so it
	// fires only for a type that no earlier branch accepts.
	if constexpr (std::is_same_v<T, bool>) return new FBoolProperty(Name, Offset, Flags);
	else if constexpr (std::is_same_v<T, uint8>) return new FByteProperty(Name, Offset, Flags);
	else if constexpr (std::is_arithmetic_v<T>) return new TNumericProperty<T>(Name, Offset, Flags);
	else if constexpr (std::is_same_v<T, FString>) return new FStrProperty(Name, Offset, Flags);
	else if constexpr (std::is_same_v<T, FName>) return new FNameProperty(Name, Offset, Flags);
	else if constexpr (std::is_enum_v<T>) return new FEnumProperty(Name, Offset, Flags, FPropertyValueOps::Make<T>(), StaticEnum<T>());
	else if constexpr (CHasStaticStruct<T>) return new FStructProperty(Name, Offset, Flags, FPropertyValueOps::Make<T>(), T::StaticStruct());
	else if constexpr (CHasBaseStructure<T>) return new FStructProperty(Name, Offset, Flags, FPropertyValueOps::Make<T>(), TBaseStructure<T>::Get());
	else static_assert(sizeof(T) == 0, "type is not reflected");
}

template <typename T>
FProperty* MakeObjectProperty(const TCHAR* Name, int32 Offset, EPropertyFlags Flags, const TCHAR* ClassName)
{
	// T is used only for this check. A larger wrapper would not fit the single UObject* that
	// FObjectProperty reads and writes.
	static_assert(sizeof(T) == sizeof(void*), "object references are one pointer");
	return new FObjectProperty(Name, Offset, Flags, ClassName);
}

template <typename T>
FProperty* MakeWeakObjectProperty(const TCHAR* Name, int32 Offset, EPropertyFlags Flags, const TCHAR* ClassName)
{
	// Unlike a strong reference, a weak pointer type brings its own construct, copy and compare
	// operations, so they are made from T.
	return new FWeakObjectProperty(Name, Offset, Flags, FPropertyValueOps::Make<T>(), ClassName);
}

template <typename ArrayType>
FProperty* MakeArrayProperty(const TCHAR* Name, int32 Offset, EPropertyFlags Flags, FProperty* Inner)
{
	using E = typename TIsTArray<ArrayType>::Element;
	FArrayProperty::FArrayOps ArrayOps;
	// These lambdas restore the concrete array type that FArrayProperty has lost. The array passed
	// in must really be an ArrayType.
	ArrayOps.Num = [](const void* A) { return static_cast<const ArrayType*>(A)->Num(); };
	// SetNum default-constructs elements when growing and destroys the surplus when shrinking, so
	// elements need no separate initialisation.
	ArrayOps.Resize = [](void* A, int32 N) { static_cast<ArrayType*>(A)->SetNum(N); };
	ArrayOps.GetElement = [](void* A, int32 I) -> void* { return static_cast<E*>(static_cast<ArrayType*>(A)->GetData()) + I; };
	// Ownership of Inner passes to the new property. Inner must describe E, the element type,
	// which is not verified here.
	return new FArrayProperty(Name, Offset, Flags, FPropertyValueOps::Make<ArrayType>(), ArrayOps, Inner);
}

template <typename T>
FProperty* MakeMulticastDelegateProperty(const TCHAR* Name, int32 Offset, EPropertyFlags Flags, const TCHAR* SignatureName)
{
	// T is the concrete delegate struct, so the table constructs and copies the whole binding
	// list. The signature is passed on by name only.
	return new FMulticastDelegateProperty(Name, Offset, Flags, FPropertyValueOps::Make<T>(), SignatureName);
}

// Attaches the declared spelling and specifiers.
COREUOBJECT_API FProperty* Describe(FProperty* Property, const TCHAR* CppType, std::initializer_list<const TCHAR*> Specifiers,
	std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> MetaData = {});
} // namespace UE::Reflection
