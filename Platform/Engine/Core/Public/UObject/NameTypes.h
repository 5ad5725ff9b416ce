// FName: an interned, case-insensitive name. Equal names share one entry; the first spelling is kept.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

enum EName { NAME_None = 0 };
enum EFindName { FNAME_Find, FNAME_Add };

class CORE_API FName
{
public:
	FName() = default;
	FName(EName) {}
	// With FNAME_Find, a name that was never added gives the None name.
	FName(const TCHAR* Name, EFindName FindType = FNAME_Add);
	FName(const FString& Name, EFindName FindType = FNAME_Add) : FName(*Name, FindType) {}
	FName(const char* Name) : FName(FString(Name)) {}

	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	bool IsNone() const { return Index == 0; }
	bool IsValid() const { return true; }
	uint32 GetComparisonIndex() const { return Index; }
	bool operator==(const FName& O) const { return Index == O.Index; }
	bool operator!=(const FName& O) const { return Index != O.Index; }
	bool operator==(EName) const { return Index == 0; }
	// Orders by spelling and builds two strings per comparison; equality compares only the index.
	bool operator<(const FName& O) const { return ToString() < O.ToString(); }
	bool LexicalLess(const FName& O) const { return ToString() < O.ToString(); }

private:
	// Zero is reserved for None, which is why a default-constructed name is None.
	uint32 Index = 0;
};

inline uint32 GetTypeHash(const FName& Name) { return Name.GetComparisonIndex(); }
inline FString LexToString(const FName& Name) { return Name.ToString(); }
// Must follow the enum, whose own enumerator it would otherwise rewrite. From here on the word
// means a default FName.
#define NAME_None FName()
