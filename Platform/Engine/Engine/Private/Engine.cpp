/*
 * Runs the engine's life cycle: start-up, the per-frame tick and shutdown, with a collection that
 * creates and owns the subsystems. The game engine adds a world and a window around the base
 * engine: both exist before the subsystems are initialised and go away after them. Each frame
 * ticks the world, then the tickable objects, then redraws the viewports.
 */
#include "Engine/Engine.h"
#include "AudioDevice.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Tickable.h"
#include "UObject/GCObject.h"
#include "UObject/UObjectGlobals.h"

UEngine* GEngine = nullptr;

// ---- subsystems ---------------------------------------------------------------------------------------------

void FSubsystemCollectionBase::Initialize(UObject* NewOuter)
{
	// A set Outer means the collection is in use; Deinitialize clears it, which allows another
	// start.
	if (Outer) return;
	Outer = NewOuter;
	bPopulating = true;
	TArray<UClass*> Classes;
	GetDerivedClasses(BaseType, Classes, true);
	for (UClass* Class : Classes)
	{
		if (!Class->HasAnyClassFlags(CLASS_Abstract)) AddAndInitialize(Class);
	}
	bPopulating = false;
}

USubsystem* FSubsystemCollectionBase::AddAndInitialize(UClass* SubsystemClass)
{
	// A subsystem may already have been made as a dependency of an earlier one, so it is returned
	// rather than made twice.
	if (USubsystem* Existing = GetSubsystemInternal(SubsystemClass)) return Existing;
	const USubsystem* Defaults = static_cast<const USubsystem*>(SubsystemClass->GetDefaultObject());
	// The class default object is asked, since no instance exists yet to decide whether one is
	// wanted.
	if (!Defaults || !Defaults->ShouldCreateSubsystem(Outer)) return nullptr;
	USubsystem* Subsystem = static_cast<USubsystem*>(StaticConstructObject_Internal(SubsystemClass, Outer, NAME_None, RF_NoFlags));
	// Added before its Initialize runs, so that two subsystems naming each other as dependencies
	// find the existing entry instead of recursing without end.
	Subsystems.Add(Subsystem);
	Subsystem->Initialize(*this);
	return Subsystem;
}

USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* SubsystemClass)
{
	// New subsystems are made only while the collection is being filled; later this is a plain
	// lookup that may return null.
	return bPopulating ? AddAndInitialize(SubsystemClass) : GetSubsystemInternal(SubsystemClass);
}

void FSubsystemCollectionBase::Deinitialize()
{
	// Last made, first deinitialised.
	for (int32 Index = Subsystems.Num() - 1; Index >= 0; --Index)
	{
		Subsystems[Index]->Deinitialize();
	}
	// Marked only after the loop above has finished, so a subsystem can still reach the others
	// during its Deinitialize.
	for (USubsystem* Subsystem : Subsystems) Subsystem->MarkAsGarbage();
	Subsystems.Empty();
	Outer = nullptr;
}

USubsystem* FSubsystemCollectionBase::GetSubsystemInternal(UClass* SubsystemClass) const
{
	for (USubsystem* Subsystem : Subsystems)
	{
		// An exact class match is preferred; only then does the second pass accept a derived
		// class, the first made winning.
		if (Subsystem->GetClass() == SubsystemClass) return Subsystem;
	}
	for (USubsystem* Subsystem : Subsystems)
	{
		if (Subsystem->IsA(SubsystemClass)) return Subsystem;
	}
	return nullptr;
}

void FSubsystemCollectionBase::AddReferencedObjects(FReferenceCollector& Collector)
{
	Collector.AddReferencedObjects(Subsystems);
}

// ---- engines ------------------------------------------------------------------------------------------------

void UEngine::Init()
{
	// Audio comes up before the subsystems and, in PreExit, goes down after them, so it is there
	// for their whole life.
	FAudioDeviceManager::Get().CreateMainAudioDevice();
	EngineSubsystemCollection.Initialize(this);
}

void UEngine::PreExit()
{
	EngineSubsystemCollection.Deinitialize();
	FAudioDeviceManager::Get().ShutdownMainAudioDevice();
}

FAudioDevice* UEngine::GetMainAudioDeviceRaw() const { return FAudioDeviceManager::Get().GetMainAudioDeviceRaw(); }

void UEngine::Tick(float DeltaSeconds) { FTickableGameObject::TickObjects(DeltaSeconds); }

UWorld* UEngine::GetWorldFromContextObject(const UObject* Object) const { return Object ? Object->GetWorld() : nullptr; }

void UEngine::AddReferencedObjects(FReferenceCollector& Collector) { EngineSubsystemCollection.AddReferencedObjects(Collector); }

void UGameEngine::Init()
{
	if (!GameWorld) SetGameWorld(UWorld::CreateWorld(EWorldType::Game, FName(TEXT("GameWorld"))));
	CreateGameWindow();
	UEngine::Init();
}

void UGameEngine::SetGameWorld(UWorld* NewWorld)
{
	// Setting the current world again must not destroy it.
	if (GameWorld && GameWorld != NewWorld) GameWorld->DestroyWorld();
	GameWorld = NewWorld;
	// The global is set before BeginPlay, so code started there already sees the new world.
	GWorld = NewWorld;
	if (NewWorld && !NewWorld->HasBegunPlay()) NewWorld->BeginPlay();
}

void UGameEngine::PreExit()
{
	// Subsystems are shut down first, while the window and world they may use still exist.
	UEngine::PreExit();
	DestroyGameWindow();
	if (GameWorld)
	{
		GameWorld->DestroyWorld();
		GameWorld = nullptr;
	}
}

void UGameEngine::Tick(float DeltaSeconds)
{
	if (GameWorld) GameWorld->Tick(DeltaSeconds);
	UEngine::Tick(DeltaSeconds);
	RedrawViewports();
}
