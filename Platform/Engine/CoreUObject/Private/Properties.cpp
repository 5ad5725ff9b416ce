/*
 * Converts reflected values to text and back, and walks the object references inside them.
 * Property classes work on a raw pointer to one value: ExportTextItem appends to the given string,
 * and ImportText parses a buffer and returns false when the text doesn't fit. Structs and arrays
 * are written as parenthesised lists and recurse into the property of the member or element, with
 * SplitParenthesised undoing on import what the export wrote. VisitReferences follows the same
 * recursion and hands out object pointers by reference, which lets the collector clear one in
 * place. The base structures at the end are built on first use.
 */
#include "UObject/UnrealType.h"
#include "UObject/Class.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/NoExportTypes.h"
#include "UObject/ReflectedCall.h"
#include "UObject/UObjectGlobals.h"

#include "Misc/CommandLine.h"

#include <cstdlib>

FProperty::FProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const FPropertyValueOps& InOps)
	: PropertyFlags(InFlags), Name(InName), Offset(InOffset), Ops(InOps)
{
}

bool FProperty::HasSpecifier(const TCHAR* Specifier) const
{
	return Specifiers.ContainsByPredicate([&](const FString& S) { return S == Specifier; });
}

const FString& FProperty::GetMetaData(FName Key) const
{
	// Returning a reference needs a string that outlives the call, so a missing key yields this
	// shared empty one. Callers can't tell a missing key from an empty value.
	static const FString Empty;
	const FString* Value = MetaData.Find(Key);
	return Value ? *Value : Empty;
}

bool FProperty::Identical(const void* A, const void* B) const
{
	// A type without its own comparison is compared by its exported text, so two values count as
	// equal when they print alike. The case-sensitive test keeps the strings Door and door apart.
	if (Ops.Identical) return Ops.Identical(A, B);
	FString TA, TB;
	ExportTextItem(TA, A);
	ExportTextItem(TB, B);
	return TA.Equals(TB, ESearchCase::CaseSensitive);
}

// Completes a new property and returns the same pointer, so the call can wrap the expression that
// creates it. The C++ type is replaced, while specifiers are appended to those already there.
FProperty* UE::Reflection::Describe(FProperty* Property, const TCHAR* CppType, std::initializer_list<const TCHAR*> Specifiers,
	std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> MetaData)
{
	Property->CppType = CppType;
	for (const TCHAR* S : Specifiers) Property->Specifiers.Add(S);
	for (const auto& M : MetaData) Property->MetaData.Add(FName(M.first), FString(M.second));
	return Property;
}

// ---- text forms ---------------------------------------------------------------------------------------------

namespace
{
// Puts a backslash before each quote or backslash and wraps the result in quotes, so that
// SplitParenthesised can find where the string ends and Unquote can restore it. The text a"b
// becomes "a\"b".
FString Quote(const FString& S)
{
	FString Out = TEXT("\"");
	for (TCHAR C : S)
	{
		if (C == '"' || C == '\\') Out += '\\';
		Out += C;
	}
	return Out + TEXT("\"");
}

// Splits "(a,b=(c,d),"e,f")" into its top-level items.
bool SplitParenthesised(const FString& Text, TArray<FString>& OutItems)
{
	// The text (a,b=(c,d),"e,f") gives three items: a, then b=(c,d), then "e,f" with its quotes
	// still on. Inner parentheses and quotes are kept because each item is parsed again by its own
	// property.
	const FString T = Text.TrimStartAndEnd();
	if (!T.StartsWith(TEXT("(")) || !T.EndsWith(TEXT(")"))) return false;
	int32 Depth = 0;
	bool bQuoted = false;
	FString Current;
	for (int32 I = 1; I < T.Len() - 1; ++I)
	{
		const TCHAR C = T[I];
		if (bQuoted)
		{
			Current += C;
			// Takes the escaped character together with its backslash, so an escaped quote doesn't
			// end the string. The bound keeps the closing parenthesis out of the item.
			if (C == '\\' && I + 1 < T.Len() - 1) Current += T[++I];
			else if (C == '"') bQuoted = false;
			continue;
		}
		if (C == '"') bQuoted = true;
		if (C == '(') ++Depth;
		if (C == ')') --Depth;
		// Only a comma outside inner parentheses separates items. In (b=(c,d),e) the comma between
		// c and d is met at depth 1 and stays in its item.
		if (C == ',' && Depth == 0)
		{
			OutItems.Add(Current.TrimStartAndEnd());
			Current.Empty();
			continue;
		}
		Current += C;
	}
	// The last item has no comma after it, so it is added here. The text () yields no items, while
	// (a,) yields a and an empty item because one item has already been stored.
	if (!Current.TrimStartAndEnd().IsEmpty() || OutItems.Num() > 0) OutItems.Add(Current.TrimStartAndEnd());
	return true;
}

// Reverses Quote. Text without a quote at both ends comes back as it was, untrimmed, so callers
// that need a clean object name trim the result themselves.
FString Unquote(const FString& Text)
{
	const FString T = Text.TrimStartAndEnd();
	if (T.Len() < 2 || !T.StartsWith(TEXT("\"")) || !T.EndsWith(TEXT("\""))) return Text;
	FString Out;
	for (int32 I = 1; I < T.Len() - 1; ++I)
	{
		// Drops the backslash and keeps the character after it, whatever it is: \n in the text
		// gives the letter n, not a line break.
		if (T[I] == '\\' && I + 1 < T.Len() - 1) ++I;
		Out += T[I];
	}
	return Out;
}

bool ParseInteger(const FString& Text, int64& Out)
{
	const std::string S = Text.TrimStartAndEnd().ToUtf8();
	if (S.empty()) return false;
	char* End = nullptr;
	// Base 0 makes strtoll honour prefixes: 0x10 gives 16 and 010 gives 8. The whole trimmed text
	// must be consumed, so 12abc fails, although Out already holds 12 by then.
	Out = std::strtoll(S.c_str(), &End, 0);
	return End && *End == 0;
}

// Succeeds only when strtod consumes the whole trimmed text, so 1.5 passes and 1.5x doesn't.
bool ParseDouble(const FString& Text, double& Out)
{
	const std::string S = Text.TrimStartAndEnd().ToUtf8();
	if (S.empty()) return false;
	char* End = nullptr;
	Out = std::strtod(S.c_str(), &End);
	return End && *End == 0;
}
} // namespace

template <typename T>
void TNumericProperty<T>::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	const T V = *static_cast<const T*>(PropertyValue);
	// The casts widen the value to match %lld and %llu for each integer width. They also make int8
	// and uint8 print as numbers and not as characters.
	if constexpr (std::is_floating_point_v<T>) ValueStr += FString::SanitizeFloat(double(V));
	else if constexpr (std::is_signed_v<T>) ValueStr += FString::Printf(TEXT("%lld"), (long long)V);
	else ValueStr += FString::Printf(TEXT("%llu"), (unsigned long long)V);
}

// Parses into a local first, so text that fails leaves the stored value as it was. Integers are
// parsed at 64 bits and then cast to T: 300 imported into a uint8 is stored as 44.
template <typename T>
bool TNumericProperty<T>::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	if constexpr (std::is_floating_point_v<T>)
	{
		double D;
		if (!ParseDouble(Buffer, D)) return false;
		*static_cast<T*>(PropertyValue) = T(D);
	}
	else
	{
		int64 I;
		if (!ParseInteger(Buffer, I)) return false;
		*static_cast<T*>(PropertyValue) = T(I);
	}
	return true;
}

// The template bodies are in this source file, so other files can link only to the types
// instantiated here. A new numeric type needs its own line.
template class TNumericProperty<int8>;
template class TNumericProperty<int16>;
template class TNumericProperty<int32>;
template class TNumericProperty<int64>;
template class TNumericProperty<uint8>;
template class TNumericProperty<uint16>;
template class TNumericProperty<uint32>;
template class TNumericProperty<uint64>;
template class TNumericProperty<float>;
template class TNumericProperty<double>;

void FByteProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	if (Enum) ValueStr += Enum->GetNameStringByValue(*static_cast<const uint8*>(PropertyValue));
	else TNumericProperty<uint8>::ExportTextItem(ValueStr, PropertyValue);
}

bool FByteProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	if (Enum)
	{
		// The text is tried as an enumerator's name first. INDEX_NONE means there is no such name,
		// and the text then goes on to the number parser below, so a plain 2 works too.
		const int64 V = Enum->GetValueByNameString(FString(Buffer).TrimStartAndEnd());
		if (V != INDEX_NONE)
		{
			*static_cast<uint8*>(PropertyValue) = uint8(V);
			return true;
		}
	}
	return TNumericProperty<uint8>::ImportText(Buffer, PropertyValue);
}

void FBoolProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	ValueStr += *static_cast<const bool*>(PropertyValue) ? TEXT("True") : TEXT("False");
}

// Only the listed spellings are accepted. Other text fails and leaves the value untouched.
bool FBoolProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	const FString T = FString(Buffer).TrimStartAndEnd();
	if (T == TEXT("true") || T == TEXT("1") || T == TEXT("yes") || T == TEXT("on")) *static_cast<bool*>(PropertyValue) = true;
	else if (T == TEXT("false") || T == TEXT("0") || T == TEXT("no") || T == TEXT("off")) *static_cast<bool*>(PropertyValue) = false;
	else return false;
	return true;
}

void FStrProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	ValueStr += *static_cast<const FString*>(PropertyValue);
}

// Doesn't reject any text: a quoted string is unwrapped, and one without quotes is stored as
// given, surrounding spaces included.
bool FStrProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	*static_cast<FString*>(PropertyValue) = Unquote(Buffer);
	return true;
}

void FNameProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	ValueStr += static_cast<const FName*>(PropertyValue)->ToString();
}

bool FNameProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	*static_cast<FName*>(PropertyValue) = FName(Unquote(Buffer));
	return true;
}

int64 FEnumProperty::GetValue(const void* V) const
{
	// Reads only the bytes the enum occupies. One and two byte values are read as unsigned and
	// four byte ones as signed, so a stored byte of 0xFF gives 255.
	switch (GetSize())
	{
	case 1: return *static_cast<const uint8*>(V);
	case 2: return *static_cast<const uint16*>(V);
	case 4: return *static_cast<const int32*>(V);
	default: return *static_cast<const int64*>(V);
	}
}

void FEnumProperty::SetValue(void* V, int64 Value) const
{
	// The widths must match those in GetValue, since a wider write would spill into the
	// neighbouring member. Higher bits are cut off: 257 at size 1 is stored as 1.
	switch (GetSize())
	{
	case 1: *static_cast<uint8*>(V) = uint8(Value); break;
	case 2: *static_cast<uint16*>(V) = uint16(Value); break;
	case 4: *static_cast<int32*>(V) = int32(Value); break;
	default: *static_cast<int64*>(V) = Value; break;
	}
}

void FEnumProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	ValueStr += Enum ? Enum->GetNameStringByValue(GetValue(PropertyValue)) : FString::Printf(TEXT("%lld"), GetValue(PropertyValue));
}

bool FEnumProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	const FString T = FString(Buffer).TrimStartAndEnd();
	int64 V = Enum ? Enum->GetValueByNameString(T) : INDEX_NONE;
	// INDEX_NONE stands for an unknown name or a property without an enum, and sends the text to
	// the number parser. The text -1 still works, because the parser's success decides and not the
	// value.
	if (V == INDEX_NONE && !ParseInteger(T, V)) return false;
	SetValue(PropertyValue, V);
	return true;
}

FObjectProperty::FObjectProperty(FName InName, int32 InOffset, EPropertyFlags InFlags, const TCHAR* InClassName)
	: FProperty(InName, InOffset, InFlags, FPropertyValueOps::Make<UObject*>()), PropertyClassName(InClassName)
{
}

UClass* FObjectProperty::GetPropertyClass() const
{
	// Only a successful lookup is kept. While the class can't be found, each call searches again.
	if (!PropertyClass)
	{
		// Compiled-in classes are made on first use; one that nothing asked for yet is made now.
		PropertyClass = FindFirstObject<UClass>(*PropertyClassName);
		if (!PropertyClass)
		{
			ProcessNewlyLoadedUObjects();
			PropertyClass = FindFirstObject<UClass>(*PropertyClassName);
		}
	}
	return PropertyClass;
}

void FObjectProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	const UObject* Object = GetObjectPropertyValue(PropertyValue);
	ValueStr += Object ? Object->GetPathName() : FString(TEXT("None"));
}

bool FObjectProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	const FString Name = Unquote(Buffer).TrimStartAndEnd();
	// These spellings are valid ways to write no object, so they clear the pointer and succeed.
	if (Name.IsEmpty() || Name == TEXT("None") || Name == TEXT("null"))
	{
		SetObjectPropertyValue(PropertyValue, nullptr);
		return true;
	}
	UClass* Class = GetPropertyClass();
	UObject* Found = nullptr;
	// An installed resolver gets the first try at the name. The search through the live objects is
	// the fallback when it is absent or finds nothing.
	if (auto& Resolver = FObjectTextResolver::Get()) Found = Resolver(Name, Class);
	if (!Found) Found = StaticFindObject(Class, nullptr, *Name, false);
	// The class is checked whichever way the object was found, because the resolver may return one
	// of another class. On failure the stored pointer keeps its old value.
	if (!Found || (Class && !Found->IsA(Class))) return false;
	SetObjectPropertyValue(PropertyValue, Found);
	return true;
}

void FObjectProperty::VisitReferences(void* PropertyValue, const TFunction<void(UObject*&)>& Visitor) const
{
	// Passes the slot itself and not a copy, so the visitor can null or replace the pointer in
	// place.
	Visitor(*static_cast<UObject**>(PropertyValue));
}

void FWeakObjectProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	const UObject* Object = static_cast<const FWeakObjectPtr*>(PropertyValue)->Get();
	ValueStr += Object ? Object->GetPathName() : FString(TEXT("None"));
}

bool FWeakObjectProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	const FString Name = Unquote(Buffer).TrimStartAndEnd();
	UObject* Found = Name.IsEmpty() || Name == TEXT("None") ? nullptr : StaticFindObject(nullptr, nullptr, *Name, false);
	*static_cast<FWeakObjectPtr*>(PropertyValue) = Found;
	// A name that isn't found has already cleared the pointer, unlike in FObjectProperty. The
	// result tells that failure from a deliberate None.
	return Found || Name.IsEmpty() || Name == TEXT("None");
}

void FStructProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	ValueStr += TEXT("(");
	bool bFirst = true;
	for (FProperty* Member : Struct->GetAllProperties())
	{
		if (!bFirst) ValueStr += TEXT(",");
		bFirst = false;
		FString Item;
		Member->ExportTextItem(Item, Member->ContainerPtrToValuePtr(PropertyValue));
		// String members are quoted because a comma or parenthesis inside them would break the
		// split on import. Two integer members come out like (X=1,Y=2).
		ValueStr += Member->GetName() + TEXT("=") + (CastField<FStrProperty>(Member) ? Quote(Item) : Item);
	}
	ValueStr += TEXT(")");
}

bool FStructProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	TArray<FString> Items;
	if (!SplitParenthesised(Buffer, Items)) return false;
	// Members may come in any order, and those left out keep their present value. A failure part
	// way leaves the earlier members already changed.
	for (const FString& Item : Items)
	{
		FString Key, Value;
		// Splits at the first =, so a nested value such as Pos=(X=1,Y=2) keeps its own signs for
		// the member's import.
		if (!Item.Split(TEXT("="), &Key, &Value)) return false;
		FProperty* Member = Struct->FindPropertyByName(FName(Key.TrimStartAndEnd(), FNAME_Find));
		if (!Member || !Member->ImportText(*Value, Member->ContainerPtrToValuePtr(PropertyValue))) return false;
	}
	return true;
}

void FStructProperty::VisitReferences(void* PropertyValue, const TFunction<void(UObject*&)>& Visitor) const
{
	for (FProperty* Member : Struct->GetAllProperties())
	{
		if (Member->ContainsObjectReference()) Member->VisitReferences(Member->ContainerPtrToValuePtr(PropertyValue), Visitor);
	}
}

bool FStructProperty::ContainsObjectReference() const
{
	// The question is passed on to the members, so a struct also counts when only a struct nested
	// inside it holds an object pointer.
	return Struct->GetAllProperties().ContainsByPredicate([](FProperty* P) { return P->ContainsObjectReference(); });
}

void FArrayProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue) const
{
	// The array operations take a mutable pointer, so the const is cast away for these reads.
	void* Array = const_cast<void*>(PropertyValue);
	ValueStr += TEXT("(");
	for (int32 I = 0; I < ArrayOps.Num(Array); ++I)
	{
		if (I) ValueStr += TEXT(",");
		FString Item;
		Inner->ExportTextItem(Item, ArrayOps.GetElement(Array, I));
		ValueStr += CastField<FStrProperty>(Inner) ? Quote(Item) : Item;
	}
	ValueStr += TEXT(")");
}

bool FArrayProperty::ImportText(const TCHAR* Buffer, void* PropertyValue) const
{
	TArray<FString> Items;
	if (!SplitParenthesised(Buffer, Items)) return false;
	// Resized before parsing because the elements are imported in place. A bad element therefore
	// leaves the array at its new length, with the elements after it unparsed.
	ArrayOps.Resize(PropertyValue, Items.Num());
	for (int32 I = 0; I < Items.Num(); ++I)
	{
		if (!Inner->ImportText(*Items[I], ArrayOps.GetElement(PropertyValue, I))) return false;
	}
	return true;
}

void FArrayProperty::VisitReferences(void* PropertyValue, const TFunction<void(UObject*&)>& Visitor) const
{
	for (int32 I = 0; I < ArrayOps.Num(PropertyValue); ++I) Inner->VisitReferences(ArrayOps.GetElement(PropertyValue, I), Visitor);
}

UFunction* FMulticastDelegateProperty::GetSignatureFunction() const
{
	// The signature is looked up by name on each call and not cached. If it isn't registered yet,
	// pending reflected objects are built and the search runs once more.
	UFunction* Signature = FindFirstObject<UFunction>(*SignatureFunctionName);
	if (!Signature)
	{
		ProcessNewlyLoadedUObjects();
		Signature = FindFirstObject<UFunction>(*SignatureFunctionName);
	}
	return Signature;
}

// ---- core structs -------------------------------------------------------------------------------------------

#define ZORVA_IMPLEMENT_BASE_STRUCTURE(Type, Name) \
	UScriptStruct* TBaseStructure<Type>::Get() \
	{ \
		static UScriptStruct* Struct = UE::Reflection::ConstructStruct({TEXT("/Script/CoreUObject"), TEXT(Name), nullptr, FPropertyValueOps::Make<Type>(), nullptr, {}}); \
		return Struct; \
	}
// Each line builds its UScriptStruct on the first call of Get and returns the same one afterwards.
// The registered name has no F prefix, so a search by name must leave it out as well.
ZORVA_IMPLEMENT_BASE_STRUCTURE(FVector, "Vector")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FVector2D, "Vector2D")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FVector4, "Vector4")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FRotator, "Rotator")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FQuat, "Quat")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FTransform, "Transform")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FLinearColor, "LinearColor")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FColor, "Color")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FIntPoint, "IntPoint")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FIntVector, "IntVector")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FIntRect, "IntRect")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FBox, "Box")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FDateTime, "DateTime")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FTimespan, "Timespan")
ZORVA_IMPLEMENT_BASE_STRUCTURE(FGuid, "Guid")
