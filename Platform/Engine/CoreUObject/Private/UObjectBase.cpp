/*
 * Gives objects their identity and lifetime: a table of live objects, construction, lookup by
 * name, calls, configuration and garbage collection. StaticConstructObject_Internal pushes an
 * initializer from which the UObject constructor learns its class, name and outer before it takes
 * a slot in FUObjectArray. Weak pointers, StaticFindObject and the collector work from that table,
 * where a new serial number per allocation tells a reused slot from its earlier owner.
 * CollectGarbage marks what can be reached and destroys the rest in separate passes. Searches and
 * collection use a snapshot, so the table's lock isn't held while object code runs.
 */
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/GCObject.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"
#include "UObjectArray.h"
#include "Misc/ConfigCacheIni.h"

#include <mutex>

// ---- the object table ---------------------------------------------------------------------------------------

FUObjectArray& FUObjectArray::Get()
{
	// Lives to the very end of the process: objects may still be released during static destruction.
	static FUObjectArray* Array = new FUObjectArray();
	return *Array;
}

int32 FUObjectArray::Allocate(UObject* Object)
{
	std::unique_lock Lock(Mutex);
	int32 Index;
	if (FreeSlots.Num() > 0)
	{
		Index = FreeSlots.Pop();
	}
	else
	{
		// Slot 0 stays empty so that a zeroed weak pointer never resolves.
		if (Items.Num() == 0) Items.AddDefaulted();
		Index = Items.AddDefaulted();
	}
	FItem& Item = Items[Index];
	Item = FItem();
	Item.Object = Object;
	// Serials count up across the whole table, starting at 1. If slot 5 is freed and reused, its
	// serial differs from the one an old weak pointer holds, so that pointer doesn't resolve to
	// the new object.
	Item.SerialNumber = NextSerial++;
	return Index;
}

void FUObjectArray::Free(int32 Index)
{
	std::unique_lock Lock(Mutex);
	if (!Items.IsValidIndex(Index)) return;
	// Resetting the slot also sets its serial to 0, so weak pointers to the old object stop
	// resolving at once and not only when the slot is reused.
	Items[Index] = FItem();
	FreeSlots.Add(Index);
}

UObject* FUObjectArray::Resolve(int32 Index, int32 Serial, bool bEvenIfGarbage) const
{
	// The lock covers the lookup, not the use of the returned pointer. It doesn't keep the object
	// alive.
	std::shared_lock Lock(Mutex);
	if (Index <= 0 || !Items.IsValidIndex(Index)) return nullptr;
	const FItem& Item = Items[Index];
	if (Item.SerialNumber != Serial || !Item.Object) return nullptr;
	if (Item.bGarbage && !bEvenIfGarbage) return nullptr;
	return Item.Object;
}

int32 FUObjectArray::GetSerialNumber(int32 Index) const
{
	std::shared_lock Lock(Mutex);
	return Items.IsValidIndex(Index) ? Items[Index].SerialNumber : 0;
}

void FUObjectArray::SetRoot(int32 Index, bool bRoot)
{
	std::unique_lock Lock(Mutex);
	if (Items.IsValidIndex(Index)) Items[Index].bRoot = bRoot;
}

void FUObjectArray::SetGarbage(int32 Index, bool bGarbage)
{
	std::unique_lock Lock(Mutex);
	if (Items.IsValidIndex(Index)) Items[Index].bGarbage = bGarbage;
}

bool FUObjectArray::IsRoot(int32 Index) const
{
	std::shared_lock Lock(Mutex);
	return Items.IsValidIndex(Index) && Items[Index].bRoot;
}

bool FUObjectArray::IsGarbage(int32 Index) const
{
	std::shared_lock Lock(Mutex);
	return Items.IsValidIndex(Index) && Items[Index].bGarbage;
}

TArray<UObject*> FUObjectArray::Snapshot() const
{
	// Copies the pointers so that callers can loop without the lock. Creating or deleting an
	// object inside such a loop needs the exclusive lock and would block if the shared one were
	// still held.
	std::shared_lock Lock(Mutex);
	TArray<UObject*> Result;
	for (const FItem& Item : Items)
	{
		if (Item.Object) Result.Add(Item.Object);
	}
	return Result;
}

// ---- construction -------------------------------------------------------------------------------------------

namespace
{
// One stack per thread, with the innermost construction last. A constructor may create further
// objects, and each of them needs its own initializer.
thread_local TArray<FObjectInitializer*> GInitializerStack;

uint64 CaptureWeakForDelegates(const void* Object)
{
	return FWeakObjectPtr(static_cast<const UObject*>(Object)).Pack();
}
bool IsWeakAliveForDelegates(uint64 Packed) { return FWeakObjectPtr::Unpack(Packed).IsValid(); }

struct FInstallDelegateHooks
{
	// Runs at static initialisation through the global declared with this type, which fills the
	// hooks delegates use to hold an object weakly as a packed 64-bit value.
	FInstallDelegateHooks()
	{
		FDelegateObjectHooks::CaptureWeak = &CaptureWeakForDelegates;
		FDelegateObjectHooks::IsWeakAlive = &IsWeakAliveForDelegates;
	}
} GInstallDelegateHooks;
} // namespace

FObjectInitializer& FObjectInitializer::Get()
{
	check(GInitializerStack.Num() > 0);
	return *GInitializerStack.Last();
}

UObject::UObject()
{
	// Only the first UObject built under an initializer claims it. Another one made with plain new
	// inside that constructor finds Obj already set and doesn't take over the same name and outer.
	if (GInitializerStack.Num() > 0 && GInitializerStack.Last()->Obj == nullptr)
	{
		FObjectInitializer& Init = *GInitializerStack.Last();
		Init.Obj = this;
		ClassPrivate = Init.Class;
		NamePrivate = Init.Name;
		OuterPrivate = Init.Outer;
		ObjectFlags = Init.Flags;
	}
	// The object enters the table here, before the constructors of its derived classes have run.
	InternalIndex = FUObjectArray::Get().Allocate(this);
}

UObject::~UObject()
{
	FUObjectArray::Get().Free(InternalIndex);
}

// Serves objects made with plain new, which had no initializer to read. They are rooted and marked
// native, so the collector keeps them. Class may be null, as CreatePackage passes it, and is then
// filled in by ResolveIntrinsicClass.
void InitReflectionObject(UObject* Object, UClass* Class, FName Name, UObject* Outer)
{
	Object->ClassPrivate = Class;
	Object->NamePrivate = Name;
	Object->OuterPrivate = Outer;
	Object->SetFlags(RF_MarkAsNative | RF_Public);
	FUObjectArray::Get().SetRoot(Object->InternalIndex, true);
}

UClass* UObject::ResolveIntrinsicClass() const
{
	// Reflection objects are made before their own classes exist; they learn their class on first ask.
	UClass* Resolved = nullptr;
	// The order runs from derived to base types, because dynamic_cast also succeeds for a base.
	// With UStruct tested first, a UClass would be taken for a plain UStruct.
	if (dynamic_cast<const UClass*>(this)) Resolved = UClass::StaticClass();
	else if (dynamic_cast<const UDelegateFunction*>(this)) Resolved = UDelegateFunction::StaticClass();
	else if (dynamic_cast<const UFunction*>(this)) Resolved = UFunction::StaticClass();
	else if (dynamic_cast<const UScriptStruct*>(this)) Resolved = UScriptStruct::StaticClass();
	else if (dynamic_cast<const UEnum*>(this)) Resolved = UEnum::StaticClass();
	else if (dynamic_cast<const UPackage*>(this)) Resolved = UPackage::StaticClass();
	else if (dynamic_cast<const UStruct*>(this)) Resolved = UStruct::StaticClass();
	else if (dynamic_cast<const UField*>(this)) Resolved = UField::StaticClass();
	else Resolved = UObject::StaticClass();
	ClassPrivate = Resolved;
	return Resolved;
}

namespace
{
std::mutex GUniqueNameMutex;
TMap<FString, int32> GUniqueNameCounters;
} // namespace

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName)
{
	const FString Base = BaseName.IsNone() ? (Class ? Class->GetName() : FString(TEXT("Object"))) : BaseName.ToString();
	std::lock_guard<std::mutex> Lock(GUniqueNameMutex);
	for (;;)
	{
		// The counter belongs to the base name and is shared by all outers, so numbers may be
		// skipped within one outer. If Door_3 is taken there, Door_4 is tried next.
		const int32 Number = GUniqueNameCounters.FindOrAdd(Base)++;
		const FString Candidate = FString::Printf(TEXT("%s_%d"), *Base, Number);
		if (!StaticFindObject(nullptr, Outer, *Candidate, false)) return FName(Candidate);
	}
}

UObject* StaticConstructObject_Internal(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
	// An abstract class can still have its default object, but no other instance. Callers must
	// expect null from this function.
	if (!Class || !Class->ClassConstructor || (Class->HasAnyClassFlags(CLASS_Abstract) && !(Flags & RF_ClassDefaultObject)))
	{
		return nullptr;
	}
	if (!Outer) Outer = GetTransientPackage();
	if (Name.IsNone()) Name = MakeUniqueObjectName(Outer, Class);
	FObjectInitializer Initializer(nullptr, Class, Outer, Name, Flags);
	// The initializer is a local of this call, so the stack holds a pointer that is valid only
	// until the Pop below. The constructor must run between the two.
	GInitializerStack.Add(&Initializer);
	UObject* Object = Class->ClassConstructor();
	GInitializerStack.Pop();
	// Instances of a config class start from the defaults that the configuration gave their class.
	if (!(Flags & RF_ClassDefaultObject) && Class->HasAnyClassFlags(CLASS_Config))
	{
		// The default object itself is left out by the test above, since it is the source of these
		// values. The copy follows the constructor, so configured values replace those the
		// constructor set.
		UObject* Defaults = Class->GetDefaultObject();
		for (FProperty* Property : Class->GetAllProperties())
		{
			if (Property->HasAnyPropertyFlags(CPF_Config))
			{
				Property->CopyCompleteValue_InContainer(Object, Defaults);
			}
		}
	}
	// Runs last, so an override sees the constructed object with its configured values in place.
	Object->PostInitProperties();
	return Object;
}

UObject* UObject::CreateDefaultSubobjectInternal(FName SubobjectName, UClass* Class)
{
	// A subclass may have asked, through this object's initializer, for a more derived class of the subobject.
	for (int32 Index = GInitializerStack.Num() - 1; Index >= 0; --Index)
	{
		// Searches from the innermost construction outwards for the one building this object, as
		// others may be in progress above it. Outside construction nothing matches and the
		// requested class is used.
		if (GInitializerStack[Index]->Obj != this) continue;
		UClass* Override = GInitializerStack[Index]->GetDefaultSubobjectClassOverride(SubobjectName);
		// An override that isn't derived from the requested class is ignored, because the caller
		// will treat the result as that class.
		if (Override && Override->IsChildOf(Class)) Class = Override;
		break;
	}
	// Of the owner's flags only RF_Transient is passed on. In particular, a subobject of a class
	// default object isn't marked as a default object itself.
	return StaticConstructObject_Internal(Class, this, SubobjectName, EObjectFlags((ObjectFlags & RF_Transient) | RF_DefaultSubObject));
}

// ---- identity -----------------------------------------------------------------------------------------------

UPackage* UObject::GetOutermost() const
{
	const UObject* Top = this;
	while (Top->OuterPrivate) Top = Top->OuterPrivate;
	// Gives null when the outermost object isn't a package, for example for an object that has no
	// outer and isn't a package itself.
	return Top->IsA(UPackage::StaticClass()) ? const_cast<UPackage*>(static_cast<const UPackage*>(Top)) : nullptr;
}

FString UObject::GetPathName(const UObject* StopOuter) const
{
	if (this == StopOuter) return TEXT("None");
	FString Result;
	if (OuterPrivate && OuterPrivate != StopOuter)
	{
		// With package /Game/Map, the chain World, Level, Door gives /Game/Map.World:Level.Door.
		// The colon appears once, below the package's direct object. StopOuter and everything
		// above it are left out.
		Result = OuterPrivate->GetPathName(StopOuter);
		// A package's direct objects are written "Package.Object", deeper ones "Outer:Sub".
		Result += (OuterPrivate->OuterPrivate && !OuterPrivate->OuterPrivate->OuterPrivate && OuterPrivate->OuterPrivate->IsA(UPackage::StaticClass()))
			? TEXT(":") : TEXT(".");
	}
	return Result + GetName();
}

FString UObject::GetFullName() const { return GetClass()->GetName() + TEXT(" ") + GetPathName(); }

UWorld* UObject::GetWorld() const
{
	if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
	// Asks outwards along the outers until one overrides this to return its world. Without such an
	// outer the answer is null.
	return OuterPrivate ? OuterPrivate->GetWorld() : nullptr;
}

bool UObject::IsA(const UClass* SomeBase) const
{
	const UClass* Class = GetClass();
	return Class && Class->IsChildOf(SomeBase);
}

void UObject::Rename(const TCHAR* NewName, UObject* NewOuter)
{
	// A null argument keeps the present name or outer. No index has to be updated, because
	// StaticFindObject compares the stored names on each search.
	if (NewName) NamePrivate = FName(NewName);
	if (NewOuter) OuterPrivate = NewOuter;
}

void UObject::AddToRoot() { FUObjectArray::Get().SetRoot(InternalIndex, true); }
void UObject::RemoveFromRoot() { FUObjectArray::Get().SetRoot(InternalIndex, false); }
bool UObject::IsRooted() const { return FUObjectArray::Get().IsRoot(InternalIndex); }
void UObject::MarkAsGarbage() { FUObjectArray::Get().SetGarbage(InternalIndex, true); }
void UObject::ClearGarbage() { FUObjectArray::Get().SetGarbage(InternalIndex, false); }
bool UObject::IsGarbage() const { return FUObjectArray::Get().IsGarbage(InternalIndex); }

bool UObject::IsValidLowLevel() const
{
	// Asks the table whether this object's slot still points back to it. Objects marked as garbage
	// still pass, unlike with IsValid.
	return FUObjectArray::Get().Resolve(InternalIndex, FUObjectArray::Get().GetSerialNumber(InternalIndex), true) == this;
}

bool UObject::ConditionalBeginDestroy()
{
	if (HasAnyFlags(RF_BeginDestroyed)) return false;
	// The flag is set before the call, so BeginDestroy runs once even if it leads back here.
	SetFlags(RF_BeginDestroyed);
	BeginDestroy();
	return true;
}

bool IsValid(const UObject* Test) { return Test && !Test->IsGarbage(); }

// ---- weak pointers ------------------------------------------------------------------------------------------

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object)
{
	if (Object)
	{
		ObjectIndex = Object->GetUniqueID();
		// Index and serial are stored together: the index finds the slot, and the serial shows
		// whether it still belongs to the same object.
		ObjectSerialNumber = FUObjectArray::Get().GetSerialNumber(ObjectIndex);
	}
	else
	{
		Reset();
	}
	return *this;
}

UObject* FWeakObjectPtr::Get(bool bEvenIfGarbage) const
{
	// Serial 0 marks a null pointer, as allocated slots start at 1, so this case returns without
	// taking the lock.
	return ObjectSerialNumber == 0 ? nullptr : FUObjectArray::Get().Resolve(ObjectIndex, ObjectSerialNumber, bEvenIfGarbage);
}

// ---- finding ------------------------------------------------------------------------------------------------

UObject* StaticFindObject(UClass* Class, UObject* Outer, const TCHAR* Name, bool bExactClass)
{
	FString Wanted(Name);
	// A full path ("/Script/Pkg.Object") names its outer too.
	if (!Outer && Wanted.StartsWith(TEXT("/")))
	{
		FString PackageName, ObjectName;
		if (Wanted.Split(TEXT("."), &PackageName, &ObjectName))
		{
			// The package is found first and the object is then searched only inside it. A path
			// without a dot, such as a package's own name, falls through to the plain search by
			// name.
			UObject* Package = StaticFindObject(UPackage::StaticClass(), nullptr, *PackageName, true);
			return Package ? StaticFindObject(Class, Package, *ObjectName, bExactClass) : nullptr;
		}
	}
	// FNAME_Find doesn't create the name. A name that was never used can't belong to any object,
	// so the search ends without a scan.
	const FName WantedName(Wanted, FNAME_Find);
	if (WantedName.IsNone()) return nullptr;
	// A linear scan in slot order where the first match wins. A null Outer or Class matches
	// anything, and objects marked as garbage are returned too, so callers that care must test
	// IsValid.
	for (UObject* Object : FUObjectArray::Get().Snapshot())
	{
		if (Object->GetFName() != WantedName) continue;
		if (Outer && Object->GetOuter() != Outer) continue;
		if (Class && (bExactClass ? Object->GetClass() != Class : !Object->IsA(Class))) continue;
		return Object;
	}
	return nullptr;
}

UObject* StaticFindFirstObject(UClass* Class, const TCHAR* Name) { return StaticFindObject(Class, nullptr, Name, false); }

void GetObjectsOfClass(const UClass* Class, TArray<UObject*>& Results, bool bIncludeDerivedClasses)
{
	for (UObject* Object : FUObjectArray::Get().Snapshot())
	{
		// Class default objects are left out, so the results hold only real instances.
		if (Object->HasAnyFlags(RF_ClassDefaultObject)) continue;
		if (bIncludeDerivedClasses ? Object->IsA(Class) : Object->GetClass() == Class) Results.Add(Object);
	}
}

int32 GetNumLiveObjects() { return FUObjectArray::Get().Snapshot().Num(); }

namespace
{
std::mutex GPackageMutex;
} // namespace

UPackage* CreatePackage(const TCHAR* PackageName)
{
	// Held across both the search and the creation, so two threads asking for the same name can't
	// both make the package.
	std::lock_guard<std::mutex> Lock(GPackageMutex);
	const FName Name(PackageName);
	for (UObject* Object : FUObjectArray::Get().Snapshot())
	{
		// dynamic_cast tests the C++ type and doesn't depend on the package's reflected class,
		// which is still null right after creation.
		if (Object->GetFName() == Name && !Object->GetOuter() && dynamic_cast<UPackage*>(Object))
		{
			return static_cast<UPackage*>(Object);
		}
	}
	UPackage* Package = new UPackage();
	InitReflectionObject(Package, nullptr, Name, nullptr);
	return Package;
}

UPackage* GetTransientPackage()
{
	static UPackage* Transient = CreatePackage(TEXT("/Engine/Transient"));
	return Transient;
}

// ---- calls --------------------------------------------------------------------------------------------------

UFunction* UObject::FindFunction(FName InName) const { return GetClass()->FindFunctionByName(InName); }

UFunction* UObject::FindFunctionChecked(FName InName) const
{
	UFunction* Function = FindFunction(InName);
	check(Function);
	return Function;
}

void UObject::ProcessEvent(UFunction* Function, void* Parms)
{
	if (!Function) return;
	FFrame Stack;
	Stack.Locals = static_cast<uint8*>(Parms);
	Stack.Node = Function;
	Stack.Object = this;
	// The return value lies inside the parameter block: with an offset of 8 the function gets
	// Parms + 8 for its result. An offset of 0xffff or a null block gives a null result pointer.
	Function->Invoke(this, Stack, Function->ReturnValueOffset != 0xffff && Parms ? static_cast<uint8*>(Parms) + Function->ReturnValueOffset : nullptr);
}

// ---- configuration ------------------------------------------------------------------------------------------

FString UObject::GetConfigSectionName(const UClass* Class)
{
	const UPackage* Package = Class->GetOutermost();
	// The section is the package name, a dot and the class name, for example /Script/Game.Door.
	return (Package ? Package->GetName() : FString()) + TEXT(".") + Class->GetName();
}

FString UObject::GetDefaultConfigFilename() const
{
	return FString(TEXT("Config/Default")) + GetClass()->ClassConfigName.ToString() + TEXT(".ini");
}

void UObject::LoadConfig(UClass* ConfigClass, const TCHAR* Filename)
{
	UClass* Class = ConfigClass ? ConfigClass : GetClass();
	if (!Class->HasAnyClassFlags(CLASS_Config)) return;
	if (!GConfig) FConfigCacheIni::InitializeConfigSystem();
	const FString File = Filename ? FString(Filename) : Class->ClassConfigName.ToString();
	const FString Section = GetConfigSectionName(Class);
	for (FProperty* Property : Class->GetAllProperties())
	{
		if (!Property->HasAnyPropertyFlags(CPF_Config)) continue;
		FString Value;
		// A key that is missing leaves the property at its present value. Inherited properties are
		// read from this class's section too, not from that of the class that declared them.
		if (GConfig->GetString(*Section, *Property->GetName(), Value, File))
		{
			Property->ImportText(*Value, Property->ContainerPtrToValuePtr(this));
		}
	}
}

// ---- FGCObject and the collector ----------------------------------------------------------------------------

namespace
{
std::mutex GGCObjectsMutex;
TArray<FGCObject*>& GCObjects()
{
	// Made on first use, so an FGCObject with static storage can register itself whatever the
	// order of static initialisation.
	static TArray<FGCObject*> Objects;
	return Objects;
}
} // namespace

FGCObject::FGCObject()
{
	std::lock_guard<std::mutex> Lock(GGCObjectsMutex);
	GCObjects().Add(this);
}

// A copy has an address of its own and must be registered as well. It goes through the default
// constructor, and the destructor later removes exactly that entry.
FGCObject::FGCObject(const FGCObject&) : FGCObject() {}

FGCObject::~FGCObject()
{
	std::lock_guard<std::mutex> Lock(GGCObjectsMutex);
	GCObjects().RemoveSingle(this);
}

void FGCObject::ForEach(const TFunction<void(FGCObject*)>& Visitor)
{
	TArray<FGCObject*> Copy;
	{
		// The lock covers only the copying. A visitor may then create or destroy an FGCObject,
		// which takes the same mutex, without a deadlock.
		std::lock_guard<std::mutex> Lock(GGCObjectsMutex);
		Copy = GCObjects();
	}
	for (FGCObject* Object : Copy) Visitor(Object);
}

namespace
{
// Carries the state of the mark phase: Reached holds what is kept, and Pending holds the part of
// it whose own references are still to be followed.
class FMarker final : public FReferenceCollector
{
public:
	TArray<UObject*> Pending;
	TSet<UObject*> Reached;
	void HandleObjectReference(UObject*& Object) override
	{
		if (!Object) return;
		// A rooted object survives even when marked as garbage, so references to it stay. Since
		// Object is the referrer's own slot, the assignment below changes the referring object.
		if (Object->IsGarbage() && !Object->IsRooted())
		{
			// References to objects marked as garbage are cleared, as the engine's collector does.
			Object = nullptr;
			return;
		}
		Reach(Object);
	}
	void Reach(UObject* Object)
	{
		if (Object->IsGarbage() && !Object->IsRooted()) return;
		bool bAlready = false;
		Reached.Add(Object, &bAlready);
		// Each object is queued once, so reference cycles end and a self-reference does no harm.
		if (!bAlready) Pending.Add(Object);
	}
};
} // namespace

void CollectGarbage(EObjectFlags KeepFlags, bool)
{
	FMarker Marker;
	// Fixes the set of candidates. Objects created after this point aren't in it and can't be
	// destroyed by this run.
	TArray<UObject*> All = FUObjectArray::Get().Snapshot();
	for (UObject* Object : All)
	{
		const bool bKeep = Object->IsRooted() || Object->HasAnyFlags(RF_ClassDefaultObject | RF_MarkAsNative) ||
			(KeepFlags != RF_NoFlags && Object->HasAnyFlags(KeepFlags));
		// Reach still turns away an object marked as garbage unless it is rooted, so the flags
		// alone don't keep it.
		if (bKeep) Marker.Reach(Object);
	}
	FGCObject::ForEach([&](FGCObject* Referencer) { Referencer->AddReferencedObjects(Marker); });
	while (Marker.Pending.Num() > 0)
	{
		UObject* Object = Marker.Pending.Pop();
		// A reached object reaches its outer as well, but not the other way round: an object
		// inside a kept outer needs a reference or a root of its own.
		if (UObject* Outer = Object->GetOuter()) Marker.Reach(Outer);
		if (UClass* Class = Object->GetClass())
		{
			for (FProperty* Property : Class->GetAllProperties())
			{
				if (Property->ContainsObjectReference())
				{
					// Covers the references that reflection knows about. Others must be reported
					// by the object's AddReferencedObjects below, or their targets may be
					// destroyed.
					Property->VisitReferences(Property->ContainerPtrToValuePtr(Object), [&](UObject*& Ref) { Marker.HandleObjectReference(Ref); });
				}
			}
		}
		Object->AddReferencedObjects(Marker);
	}
	TArray<UObject*> Doomed;
	for (UObject* Object : All)
	{
		if (!Marker.Reached.Contains(Object)) Doomed.Add(Object);
	}
	// The three passes are separate so that no object is deleted while another is still in
	// BeginDestroy or FinishDestroy and may refer to it.
	for (UObject* Object : Doomed) Object->ConditionalBeginDestroy();
	for (UObject* Object : Doomed)
	{
		Object->SetFlags(RF_FinishDestroyed);
		Object->FinishDestroy();
	}
	// The destructor frees the table slot, so from here on even a weak Get that accepts garbage
	// returns null.
	for (UObject* Object : Doomed) delete Object;
}
