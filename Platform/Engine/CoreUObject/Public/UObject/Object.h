// UObject: the base of every reflected object. Objects are made by NewObject, found by name, referenced
// weakly by index and serial number, and freed by the garbage collector when nothing reaches them.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UClass;
class UFunction;
class UPackage;
class UWorld;
class FReferenceCollector;
struct FFrame;

class COREUOBJECT_API UObject
{
public:
	UObject();
	virtual ~UObject();
	UE_NONCOPYABLE(UObject)

	using Super = UObject;
	using ThisClass = UObject;
	static UClass* StaticClass();
	static const TCHAR* StaticPackage() { return TEXT("/Script/CoreUObject"); }

	UClass* GetClass() const { return ClassPrivate ? ClassPrivate : ResolveIntrinsicClass(); }
	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }
	UObject* GetOuter() const { return OuterPrivate; }
	UPackage* GetOutermost() const;
	UPackage* GetPackage() const { return GetOutermost(); }
	FString GetPathName(const UObject* StopOuter = nullptr) const;
	FString GetFullName() const;
	template <typename T>
	T* GetTypedOuter() const
	{
		for (UObject* Outer = OuterPrivate; Outer; Outer = Outer->GetOuter())
		{
			if (Outer->IsA(T::StaticClass())) return static_cast<T*>(Outer);
		}
		return nullptr;
	}
	// The world the object lives in, found through its outers; engine objects override it.
	virtual UWorld* GetWorld() const;

	bool IsA(const UClass* SomeBase) const;
	template <typename T> bool IsA() const { return IsA(T::StaticClass()); }
	bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != 0; }
	EObjectFlags GetFlags() const { return ObjectFlags; }
	void SetFlags(EObjectFlags Flags) { ObjectFlags = ObjectFlags | Flags; }
	void ClearFlags(EObjectFlags Flags) { ObjectFlags = EObjectFlags(ObjectFlags & ~uint32(Flags)); }
	bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject); }
	void Rename(const TCHAR* NewName, UObject* NewOuter = nullptr);

	// Root-set membership keeps an object alive through garbage collection.
	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const;
	// Marks the object for destruction at the next garbage collection; weak pointers to it read null from now on.
	void MarkAsGarbage();
	void ClearGarbage();
	bool IsGarbage() const;
	bool IsUnreachable() const { return false; }
	bool IsValidLowLevel() const;
	int32 GetUniqueID() const { return InternalIndex; }

	virtual void PostInitProperties() {}
	virtual void PostLoad() {}
	virtual void BeginDestroy() {}
	virtual void FinishDestroy() {}
	virtual bool IsReadyForFinishDestroy() { return true; }
	bool ConditionalBeginDestroy();
	// Reports objects that this object holds without a reflected property.
	virtual void AddReferencedObjects(FReferenceCollector& Collector) {}

	// Inside a constructor: makes a subobject of this object, named Name.
	template <typename T>
	T* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false)
	{
		return static_cast<T*>(CreateDefaultSubobjectInternal(SubobjectName, T::StaticClass()));
	}
	UObject* CreateDefaultSubobjectInternal(FName SubobjectName, UClass* Class);

	UFunction* FindFunction(FName InName) const;
	UFunction* FindFunctionChecked(FName InName) const;
	// Calls a reflected function with its parameter block (laid out as the function's parameters).
	virtual void ProcessEvent(UFunction* Function, void* Parms);
	bool CallFunctionByNameWithArguments(const TCHAR* Cmd);

	// Config properties: read from (or written to) the class's section of its configuration file.
	void LoadConfig(UClass* ConfigClass = nullptr, const TCHAR* Filename = nullptr);
	FString GetDefaultConfigFilename() const;
	static FString GetConfigSectionName(const UClass* Class);

private:
	UClass* ResolveIntrinsicClass() const;
	friend class FUObjectArray;
	friend struct FObjectInitializerStack;
	friend class UClass;
	friend COREUOBJECT_API UObject* StaticConstructObject_Internal(UClass*, UObject*, FName, EObjectFlags);
	friend COREUOBJECT_API void InitReflectionObject(UObject*, UClass*, FName, UObject*);

	mutable UClass* ClassPrivate = nullptr;
	FName NamePrivate;
	UObject* OuterPrivate = nullptr;
	EObjectFlags ObjectFlags = RF_NoFlags;
	int32 InternalIndex = -1;
};

COREUOBJECT_API bool IsValid(const UObject* Test);

template <typename To, typename From>
To* Cast(From* Src)
{
	return Src && static_cast<const UObject*>(Src)->IsA(To::StaticClass()) ? static_cast<To*>(Src) : nullptr;
}
template <typename To, typename From>
const To* Cast(const From* Src)
{
	return Src && static_cast<const UObject*>(Src)->IsA(To::StaticClass()) ? static_cast<const To*>(Src) : nullptr;
}
template <typename To, typename From>
To* CastChecked(From* Src)
{
	To* Result = Cast<To>(Src);
	check(Result || !Src);
	return Result;
}
template <typename To, typename From>
To* ExactCast(From* Src)
{
	return Src && Src->GetClass() == To::StaticClass() ? static_cast<To*>(Src) : nullptr;
}
