/*
 * Creates, ticks and tears down a world. CreateWorld roots the new object against garbage
 * collection, and DestroyWorld undoes that after ending play and releasing the scene. Each tick
 * moves the clocks first, then runs actors, timers and the OnWorldTick listeners, which therefore
 * read the current frame's time.
 */
#include "Engine/World.h"
#include "Components/ActorComponent.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "SceneInterface.h"
#include "UObject/UObjectGlobals.h"

UWorld* GWorld = nullptr;

UWorld::UWorld() : TimerManager(MakeUnique<FTimerManager>()) {}

UWorld::~UWorld()
{
	if (GWorld == this) GWorld = nullptr;
}

void UWorld::Tick(float DeltaSeconds)
{
	DeltaTimeSeconds = DeltaSeconds;
	DeltaRealTimeSeconds = DeltaSeconds;
	RealTimeSeconds += DeltaSeconds;
	UnpausedTimeSeconds += DeltaSeconds;
	// Pausing stops this clock alone; the real and unpaused times above keep counting.
	if (!bPaused) TimeSeconds += DeltaSeconds;
	TickActors(DeltaSeconds);
	TimerManager->Tick(DeltaSeconds);
	OnWorldTick.Broadcast(this, DeltaSeconds);
}

void UWorld::BeginPlay()
{
	// Set before the actors begin play, so code they run already sees the world as playing.
	bBegunPlay = true;
	BeginPlayActors();
}

void UWorld::DestroyWorld(bool)
{
	EndPlayActors();
	bBegunPlay = false;
	// The scene goes with the world: every render state leaves it first.
	for (AActor* Actor : Actors)
	{
		if (!Actor) continue;
		for (UActorComponent* Component : Actor->GetComponents())
		{
			// The flag skips components that never made a render state or have already destroyed
			// it.
			if (Component && Component->bRenderStateCreated) Component->DestroyRenderState_Concurrent();
		}
	}
	if (Scene)
	{
		Scene->Release();
		Scene = nullptr;
	}
	if (GWorld == this) GWorld = nullptr;
	RemoveFromRoot();
	MarkAsGarbage();
}

UWorld* UWorld::CreateWorld(EWorldType::Type InWorldType, FName WorldName)
{
	UWorld* World = NewObject<UWorld>(GetTransientPackage(), UWorld::StaticClass(), WorldName);
	World->WorldType = InWorldType;
	World->Scene = new FSceneInterface(World, World->FeatureLevel);
	World->WorldSettings = NewObject<AWorldSettings>(World, AWorldSettings::StaticClass(), FName(TEXT("WorldSettings")));
	World->AddToRoot();
	return World;
}

AWorldSettings* UWorld::GetWorldSettings(bool, bool) const
{
	return WorldSettings.Get();
}
