#include "Engine/World.h"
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
	RealTimeSeconds += DeltaSeconds;
	UnpausedTimeSeconds += DeltaSeconds;
	if (!bPaused) TimeSeconds += DeltaSeconds;
	TickActors(DeltaSeconds);
	TimerManager->Tick(DeltaSeconds);
	OnWorldTick.Broadcast(this, DeltaSeconds);
}

void UWorld::BeginPlay()
{
	bBegunPlay = true;
	BeginPlayActors();
}

void UWorld::DestroyWorld(bool)
{
	EndPlayActors();
	bBegunPlay = false;
	if (GWorld == this) GWorld = nullptr;
	RemoveFromRoot();
	MarkAsGarbage();
}

UWorld* UWorld::CreateWorld(EWorldType::Type InWorldType, FName WorldName)
{
	UWorld* World = NewObject<UWorld>(GetTransientPackage(), UWorld::StaticClass(), WorldName);
	World->WorldType = InWorldType;
	World->AddToRoot();
	return World;
}
