/*
 * Carries a component through its life: it joins its owning actor when made, registers with a
 * world, gets render state if that world has a scene, begins and ends play, and is unregistered
 * and destroyed. The flags for registration, render state and play guard these steps, so that
 * repeated calls do nothing and teardown undoes only what was done.
 */
#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

UActorComponent::UActorComponent()
{
	PrimaryComponentTick.Target = this;
}

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	// A component made inside an actor (a default subobject or NewObject with the actor as outer) belongs to it.
	if (AActor* Owner = GetOwner())
	{
		Owner->AddOwnedComponent(this);
	}
}

AActor* UActorComponent::GetOwner() const { return GetTypedOuter<AActor>(); }

UWorld* UActorComponent::GetWorld() const
{
	// The world given at registration wins; before that the owner's world is used.
	if (WorldPrivate) return WorldPrivate;
	if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
	AActor* Owner = GetOwner();
	return Owner ? Owner->GetWorld() : nullptr;
}

void UActorComponent::RegisterComponent()
{
	AActor* Owner = GetOwner();
	RegisterComponentWithWorld(Owner ? Owner->GetWorld() : nullptr);
}

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld)
{
	if (bRegistered || !InWorld || IsTemplate()) return;
	// World and flag are set before OnRegister, so overrides can already use both.
	WorldPrivate = InWorld;
	bRegistered = true;
	OnRegister();
	if (InWorld->Scene && !bRenderStateCreated) CreateRenderState_Concurrent(nullptr);
	AActor* Owner = GetOwner();
	// A component added to an actor already in play has missed the actor's BeginPlay, so it starts
	// here.
	if (Owner && Owner->HasActorBegunPlay() && !bHasBegunPlay)
	{
		BeginPlay();
	}
}

void UActorComponent::UnregisterComponent()
{
	if (!bRegistered) return;
	// Undoes registration in reverse: render state first, and the world pointer last, so that
	// OnUnregister can still reach it.
	if (bRenderStateCreated) DestroyRenderState_Concurrent();
	OnUnregister();
	bRegistered = false;
	WorldPrivate = nullptr;
}

void UActorComponent::OnRegister() {}

void UActorComponent::OnUnregister() {}

void UActorComponent::BeginPlay()
{
	bHasBegunPlay = true;
	if (PrimaryComponentTick.bCanEverTick)
	{
		PrimaryComponentTick.RegisterTickFunction();
		PrimaryComponentTick.SetTickFunctionEnable(PrimaryComponentTick.bStartWithTickEnabled || PrimaryComponentTick.IsTickFunctionEnabled());
	}
}

void UActorComponent::EndPlay(const EEndPlayReason::Type)
{
	PrimaryComponentTick.UnRegisterTickFunction();
	bHasBegunPlay = false;
}

void UActorComponent::SetComponentTickEnabled(bool bEnabled)
{
	if (PrimaryComponentTick.bCanEverTick) PrimaryComponentTick.SetTickFunctionEnable(bEnabled);
}

bool UActorComponent::IsComponentTickEnabled() const
{
	return PrimaryComponentTick.bCanEverTick && PrimaryComponentTick.IsTickFunctionEnabled();
}

void UActorComponent::DestroyComponent()
{
	// Play ends while the component is still registered and owned. Only after leaving the owner's
	// set is it marked as garbage.
	if (bHasBegunPlay) EndPlay(EEndPlayReason::Destroyed);
	UnregisterComponent();
	if (AActor* Owner = GetOwner()) Owner->RemoveOwnedComponent(this);
	MarkAsGarbage();
}

void UActorComponent::MarkRenderStateDirty()
{
	if (bRenderStateCreated) RecreateRenderState_Concurrent();
}

void UActorComponent::RecreateRenderState_Concurrent()
{
	if (bRenderStateCreated) DestroyRenderState_Concurrent();
	UWorld* World = GetWorld();
	// Reached with the old state already gone; an unregistered component or a world without a
	// scene simply stays without one.
	if (bRegistered && World && World->Scene) CreateRenderState_Concurrent(nullptr);
}

void UActorComponent::BeginDestroy()
{
	// Covers a component that is collected without having been unregistered.
	if (bRenderStateCreated) DestroyRenderState_Concurrent();
	Super::BeginDestroy();
}
