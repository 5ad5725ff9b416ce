#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

COREUOBJECT_API UPackage* GetTransientPackage();
COREUOBJECT_API UPackage* CreatePackage(const TCHAR* PackageName);
COREUOBJECT_API UObject* StaticConstructObject_Internal(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);
COREUOBJECT_API UObject* StaticFindObject(UClass* Class, UObject* Outer, const TCHAR* Name, bool bExactClass = false);
COREUOBJECT_API UObject* StaticFindFirstObject(UClass* Class, const TCHAR* Name);
// A name not yet used by an object of Outer: "<ClassName>_<n>".
COREUOBJECT_API FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName = NAME_None);

template <typename T>
T* NewObject(UObject* Outer = (UObject*)GetTransientPackage(), UClass* Class = T::StaticClass(), FName Name = NAME_None,
	EObjectFlags Flags = RF_NoFlags)
{
	if (!Class) Class = T::StaticClass();
	check(Class->IsChildOf(T::StaticClass()));
	return static_cast<T*>(StaticConstructObject_Internal(Class, Outer, Name, Flags));
}

template <typename T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags)
{
	return NewObject<T>(Outer, T::StaticClass(), Name, Flags);
}

template <typename T>
const T* GetDefault()
{
	return static_cast<const T*>(T::StaticClass()->GetDefaultObject());
}
template <typename T>
T* GetMutableDefault()
{
	return static_cast<T*>(T::StaticClass()->GetDefaultObject());
}

template <typename T>
T* FindObject(UObject* Outer, const TCHAR* Name, bool bExactClass = false)
{
	return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, Name, bExactClass));
}
template <typename T>
T* FindFirstObject(const TCHAR* Name)
{
	return static_cast<T*>(StaticFindFirstObject(T::StaticClass(), Name));
}

// Marks from the root set, the class default objects and every FGCObject through reflected object properties
// and AddReferencedObjects; destroys what it could not reach and what was marked as garbage.
COREUOBJECT_API void CollectGarbage(EObjectFlags KeepFlags = RF_NoFlags, bool bPerformFullPurge = true);
COREUOBJECT_API int32 GetNumLiveObjects();
// Constructs every compiled-in class, structure and enumeration that has not been constructed yet.
COREUOBJECT_API void ProcessNewlyLoadedUObjects();

class COREUOBJECT_API FObjectInitializer
{
public:
	FObjectInitializer(UObject* InObj, UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags)
		: Obj(InObj), Class(InClass), Outer(InOuter), Name(InName), Flags(InFlags) {}
	// The initializer of the object under construction on this thread.
	static FObjectInitializer& Get();
	UObject* GetObj() const { return Obj; }
	UClass* GetClass() const { return Class; }
	template <typename T>
	T* CreateDefaultSubobject(UObject* InOuter, FName SubobjectName, bool bTransient = false) const
	{
		return InOuter->CreateDefaultSubobject<T>(SubobjectName, bTransient);
	}
	// Lets a subclass choose a more derived class for a default subobject that a base constructor creates by
	// name; the base constructor then makes the subobject of that class.
	// The class is looked up only when the subobject is made: this is called while a constructor's arguments are
	// evaluated, before the object itself exists, when no reflection object may be made yet.
	template <typename T>
	const FObjectInitializer& SetDefaultSubobjectClass(FName SubobjectName) const
	{
		SubobjectClassOverrides.Add(SubobjectName, &T::StaticClass);
		return *this;
	}
	UClass* GetDefaultSubobjectClassOverride(FName SubobjectName) const
	{
		UClass* (*const* Found)() = SubobjectClassOverrides.Find(SubobjectName);
		return Found ? (*Found)() : nullptr;
	}

	UObject* Obj;
	UClass* Class;
	UObject* Outer;
	FName Name;
	EObjectFlags Flags;
	mutable TMap<FName, UClass* (*)()> SubobjectClassOverrides;
};

// Iterates every live object of class T (and subclasses).
template <typename T>
class TObjectIterator
{
public:
	TObjectIterator();
	explicit operator bool() const { return Index < Objects.Num(); }
	TObjectIterator& operator++() { ++Index; return *this; }
	T* operator*() const { return static_cast<T*>(Objects[Index]); }
	T* operator->() const { return static_cast<T*>(Objects[Index]); }
private:
	TArray<UObject*> Objects;
	int32 Index = 0;
};

COREUOBJECT_API void GetObjectsOfClass(const UClass* Class, TArray<UObject*>& Results, bool bIncludeDerivedClasses = true);

template <typename T>
TObjectIterator<T>::TObjectIterator()
{
	GetObjectsOfClass(T::StaticClass(), Objects, true);
	Objects.RemoveAll([](UObject* O) { return !IsValid(O); });
}
