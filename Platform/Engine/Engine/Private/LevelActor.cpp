// The world's actors: spawning, destruction, play and ticking.
#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/UObjectGlobals.h"

// Builds a transform for the overload below. A missing location or rotation keeps the default of
// FTransform, which is the identity.
AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	FTransform Transform;
	if (Location) Transform.SetLocation(*Location);
	if (Rotation) Transform.SetRotation(Rotation->Quaternion());
	return SpawnActor(Class, &Transform, SpawnParameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
{
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract) || IsGarbage())
	{
		return nullptr;
	}
	// A requested name that is already taken in this world fails the spawn and leaves the existing
	// object alone.
	if (!SpawnParameters.Name.IsNone() && StaticFindObject(UObject::StaticClass(), this, *SpawnParameters.Name.ToString(), false))
	{
		return nullptr;
	}
	AActor* Actor = static_cast<AActor*>(StaticConstructObject_Internal(Class, this, SpawnParameters.Name, SpawnParameters.ObjectFlags));
	if (!Actor) return nullptr;
	// Listed before components are registered and play begins, so code run by those steps already
	// finds the actor in the world.
	Actors.Add(Actor);

	// The spawn transform places the root; the relative transforms below it stay as the constructor left them.
	if (USceneComponent* Root = Actor->GetRootComponent(); Root && Transform)
	{
		FTransform Placed = *Transform;
		// Location and rotation replace the root's own, but the scales multiply: a root scaled by
		// 2 and spawned at 1.5 ends at 3.
		Placed.SetScale3D(Root->GetRelativeScale3D() * Transform->GetScale3D());
		Root->SetRelativeTransform(Placed);
	}
	Actor->RegisterAllComponents();
	Actor->PostInitializeComponents();
	// In a world that has not begun play this is left to BeginPlayActors.
	if (bBegunPlay) Actor->DispatchBeginPlay();
	return Actor;
}

// Ends play, unregisters the components and drops the actor from the list, then marks components
// and actor as garbage. The memory goes with a later collection.
bool UWorld::DestroyActor(AActor* Actor)
{
	if (!Actor || Actor->GetWorld() != this || Actor->bActorIsBeingDestroyed) return false;
	// Set before end play is routed, so that a DestroyActor called from there returns false
	// instead of starting over.
	Actor->bActorIsBeingDestroyed = true;
	Actor->RouteEndPlay(EEndPlayReason::Destroyed);
	Actor->UnregisterAllComponents();
	Actors.Remove(Actor);
	for (UActorComponent* Component : Actor->GetComponents())
	{
		if (Component) Component->MarkAsGarbage();
	}
	Actor->MarkAsGarbage();
	return true;
}

void UWorld::BeginPlayActors()
{
	// Copied, because play code may spawn or destroy actors and so change Actors during the loop.
	const TArray<TObjectPtr<AActor>> Current = Actors;
	for (AActor* Actor : Current)
	{
		if (Actor) Actor->DispatchBeginPlay();
	}
}

void UWorld::EndPlayActors()
{
	const TArray<TObjectPtr<AActor>> Current = Actors;
	for (AActor* Actor : Current)
	{
		if (Actor) Actor->RouteEndPlay(EEndPlayReason::Quit);
	}
}

void UWorld::TickActors(float DeltaSeconds)
{
	// Copied, since a tick may spawn or destroy actors; an actor spawned in this frame ticks from the next.
	const TArray<TObjectPtr<AActor>> Current = Actors;
	for (AActor* Actor : Current)
	{
		// The copy may still hold actors that were destroyed earlier in this frame.
		if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || !Actor->HasActorBegunPlay()) continue;
		FActorTickFunction& ActorTick = Actor->PrimaryActorTick;
		// ShouldRunThisFrame stands last because it adds to the tick's gathered time; a disabled
		// tick gathers none.
		if (ActorTick.IsTickFunctionRegistered() && ActorTick.IsTickFunctionEnabled() && ActorTick.ShouldRunThisFrame(DeltaSeconds, bPaused))
		{
			Actor->TickActor(DeltaSeconds, LEVELTICK_All, ActorTick);
		}
		// Components tick after their actor, also when the actor's own tick is off. Copied, as a
		// tick may add or remove some.
		const TArray<TObjectPtr<UActorComponent>> Components = Actor->GetComponents();
		for (UActorComponent* Component : Components)
		{
			// If the actor destroyed itself in its tick above, its components are garbage by now
			// and are passed over.
			if (!IsValid(Component) || !Component->IsRegistered()) continue;
			FActorComponentTickFunction& ComponentTick = Component->PrimaryComponentTick;
			if (ComponentTick.IsTickFunctionRegistered() && ComponentTick.IsTickFunctionEnabled() && ComponentTick.ShouldRunThisFrame(DeltaSeconds, bPaused))
			{
				Component->TickComponent(DeltaSeconds, LEVELTICK_All, &ComponentTick);
			}
		}
	}
}

// Decides whether a tick is due and keeps its timer, so it should be asked once per frame. With an
// interval of 0.1 and frames of 0.04 the timer reads 0.04, 0.08, 0.12: the third frame runs, and
// the timer restarts at 0 without the surplus 0.02.
bool FTickFunction::ShouldRunThisFrame(float DeltaSeconds, bool bWorldPaused)
{
	// Returns before the timer is touched, so paused time does not count towards the interval.
	if (bWorldPaused && !bTickEvenWhenPaused) return false;
	if (TickInterval <= 0.0f) return true;
	TimeSinceLastTick += DeltaSeconds;
	if (TimeSinceLastTick < TickInterval) return false;
	TimeSinceLastTick = 0.0f;
	return true;
}
