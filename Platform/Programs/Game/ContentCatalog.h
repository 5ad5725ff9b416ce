// What content can name in the game program: the classes and objects it calls, their functions and events, the
// level's objects and the plug-ins' assets, in the words content uses. The listing switch prints all of it; the
// content runner's errors take from it what a line could have said instead. Game thread.
#pragma once

#include "CoreMinimal.h"
#include "UObject/UnrealType.h"

class FProperty;
class UClass;
class UFunction;
class UObject;
class UWorld;

namespace ContentCatalog
{
// A value made with a type's value operations (a property's or a structure's), in memory of its alignment, and
// destroyed with them.
class FTypedValue
{
public:
	explicit FTypedValue(const FPropertyValueOps& InOps);
	~FTypedValue();
	UE_NONCOPYABLE(FTypedValue)
	void* Get() const { return Memory; }

private:
	const FPropertyValueOps& Ops;
	void* Memory = nullptr;
};

// A class that content calls by its name: an engine subsystem (its functions, on the engine's instance) or a
// library (its static functions, on its default object).
struct FNamedClass
{
	UClass* Class = nullptr;
	bool bSubsystem = false;
};
TArray<FNamedClass> GetNamedClasses();

// The reflected functions of Class and the classes it derives from.
TArray<UFunction*> GetFunctions(const UClass* Class);
// The events (multicast delegates) of Class and the classes it derives from.
TArray<FProperty*> GetEvents(const UClass* Class);

// The name content gives Object in World: "Actor" for an actor, "Actor.Component" for a component, the class name
// for a subsystem, the object path for an asset, else the object's name.
FString ContentName(const UObject* Object, const UWorld* World);
// The objects of World's level that are of Class (actors and their components), by their content names.
TArray<FString> LevelObjectsOf(const UWorld* World, const UClass* Class);
// The assets of the enabled plug-ins' content that load as Class (null: every one), by object path.
TArray<FString> AssetsOf(const UClass* Class);

// What a parameter takes, in words: its type, and for an object the ways to name one with the level's candidates.
FString DescribeExpected(const FProperty* Parameter, const UWorld* World);
// Up to Count of Candidates nearest to Wanted (letter case aside; a candidate holding Wanted counts as near).
TArray<FString> Nearest(const FString& Wanted, const TArray<FString>& Candidates, int32 Count = 3);

// Everything: the functions content can call with their parameters, types and defaults, the events it can wait
// for, the enumerations and structures the parameters use, the level's actors with their components, its render
// targets, and the assets that object parameters can load by path.
FString ListEverything(const UWorld* World);
} // namespace ContentCatalog
