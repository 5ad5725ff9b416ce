/*
 * Implements an actor as a set of owned components with one optional root scene component that
 * supplies its transform. Components add themselves to the set when they are made; the actor then
 * registers them with its world, starts and ends their play, and unregisters them. Placement calls
 * go straight to the root, so an actor without one reads as identity and refuses to move. Loops
 * that call into components walk a copy of the set, because those calls may change it.
 */
#include "GameFramework/Actor.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"

AActor::AActor()
{
	PrimaryActorTick.Target = this;
}

AActor::AActor(const FObjectInitializer&) : AActor() {}

UWorld* AActor::GetWorld() const
{
	// The class default object belongs to no world, so the search through its outers is skipped.
	if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
	return GetTypedOuter<UWorld>();
}

bool AActor::SetRootComponent(USceneComponent* NewRootComponent)
{
	// A component of another actor is refused and the old root stays; null is accepted and clears
	// the root.
	if (NewRootComponent && NewRootComponent->GetOwner() != this) return false;
	RootComponent = NewRootComponent;
	return true;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	// AddUnique makes a repeated add harmless, so a component is not started or registered from
	// two entries.
	if (Component) OwnedComponents.AddUnique(Component);
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.Remove(Component);
	// The root must be an owned component, so it is dropped along with its entry, leaving the
	// actor without a transform of its own.
	if (RootComponent == Component) RootComponent = nullptr;
}

FTransform AActor::GetActorTransform() const
{
	return RootComponent ? RootComponent->GetComponentTransform() : FTransform::Identity();
}

FVector AActor::GetActorLocation() const { return GetActorTransform().GetLocation(); }

FRotator AActor::GetActorRotation() const { return GetActorTransform().Rotator(); }

FVector AActor::GetActorScale3D() const { return GetActorTransform().GetScale3D(); }

// Only the rotation is applied, so the actor's scale does not change the length of the result.
FVector AActor::GetActorForwardVector() const { return GetActorTransform().GetRotation().RotateVector(FVector::ForwardVector()); }

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (!RootComponent) return false;
	RootComponent->SetWorldLocation(NewLocation, bSweep, OutSweepHitResult, Teleport);
	// True means there was a root to move, not that a sweep reached the goal; the hit result tells
	// that.
	return true;
}

bool AActor::SetActorRotation(FRotator NewRotation, ETeleportType Teleport)
{
	if (!RootComponent) return false;
	RootComponent->SetWorldRotation(NewRotation, false, nullptr, Teleport);
	return true;
}

bool AActor::SetActorLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (!RootComponent) return false;
	// Starts from the current world transform so that the scale survives, and sets both parts in
	// one move rather than passing through a half-updated placement.
	FTransform World = RootComponent->GetComponentTransform();
	World.SetLocation(NewLocation);
	World.SetRotation(NewRotation.Quaternion());
	RootComponent->SetWorldTransform(World, bSweep, OutSweepHitResult, Teleport);
	return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (!RootComponent) return false;
	RootComponent->SetWorldTransform(NewTransform, bSweep, OutSweepHitResult, Teleport);
	return true;
}

void AActor::SetActorScale3D(FVector NewScale3D)
{
	if (!RootComponent) return;
	FTransform World = RootComponent->GetComponentTransform();
	World.SetScale3D(NewScale3D);
	RootComponent->SetWorldTransform(World);
}

void AActor::SetActorTickEnabled(bool bEnabled)
{
	// Templates and actors that can never tick are left alone.
	if (!IsTemplate() && PrimaryActorTick.bCanEverTick) PrimaryActorTick.SetTickFunctionEnable(bEnabled);
}

bool AActor::IsActorTickEnabled() const
{
	return PrimaryActorTick.bCanEverTick && PrimaryActorTick.IsTickFunctionEnabled();
}

void AActor::TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction&)
{
	if (!bActorIsBeingDestroyed) Tick(DeltaTime);
}

void AActor::DispatchBeginPlay()
{
	// Makes a second dispatch harmless, and keeps an actor from starting while it is being
	// destroyed or has no world.
	if (bActorHasBegunPlay || bActorIsBeingDestroyed || !GetWorld()) return;
	BeginPlay();
}

void AActor::BeginPlay()
{
	// Set before the components start, so that play already counts as begun when their code runs.
	bActorHasBegunPlay = true;
	if (PrimaryActorTick.bCanEverTick)
	{
		// Ticking enabled by hand before play is kept, even if the actor is not set to start with
		// it enabled.
		PrimaryActorTick.SetTickFunctionEnable(PrimaryActorTick.bStartWithTickEnabled || PrimaryActorTick.IsTickFunctionEnabled());
		PrimaryActorTick.RegisterTickFunction();
	}
	// Copied, since a component's BeginPlay may make or destroy components.
	const TArray<TObjectPtr<UActorComponent>> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		// A component may have started already, for example if an earlier one's BeginPlay
		// registered it; the check prevents a second start.
		if (Component && Component->IsRegistered() && !Component->HasBegunPlay()) Component->BeginPlay();
	}
}

void AActor::RouteEndPlay(const EEndPlayReason::Type EndPlayReason)
{
	// Ends only what was begun. EndPlay clears the flag first, so a nested or repeated call stops
	// here.
	if (bActorHasBegunPlay) EndPlay(EndPlayReason);
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	bActorHasBegunPlay = false;
	PrimaryActorTick.UnRegisterTickFunction();
	const TArray<TObjectPtr<UActorComponent>> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		if (Component && Component->HasBegunPlay()) Component->EndPlay(EndPlayReason);
	}
}

void AActor::RegisterAllComponents()
{
	UWorld* World = GetWorld();
	if (!World) return;
	// The root first, so that the world transforms below it are composed from the top.
	if (RootComponent) RootComponent->RegisterComponentWithWorld(World);
	const TArray<TObjectPtr<UActorComponent>> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		// Passes over the root registered above, and whatever another component's registration has
		// already brought in.
		if (Component && !Component->IsRegistered()) Component->RegisterComponentWithWorld(World);
	}
}

void AActor::UnregisterAllComponents()
{
	const TArray<TObjectPtr<UActorComponent>> Components = OwnedComponents;
	// Backwards, so components added last are unregistered first.
	for (int32 Index = Components.Num() - 1; Index >= 0; --Index)
	{
		if (Components[Index]) Components[Index]->UnregisterComponent();
	}
}

bool AActor::Destroy()
{
	UWorld* World = GetWorld();
	// Destruction is the world's work; an actor outside a world reports false and stays as it is.
	return World ? World->DestroyActor(this) : false;
}
