// AActor: an object placed in a world, made of components. Its transform is its root component's. Actors are
// spawned into a world (UWorld::SpawnActor), begin play with it, may tick once per world frame, and are
// destroyed by the world or by Destroy. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"
#include "Actor.generated.h"

class UActorComponent;
class USceneComponent;
class UWorld;

UCLASS(BlueprintType, Blueprintable)
class ENGINE_API AActor : public UObject
{
	GENERATED_BODY()

public:
	AActor();
	explicit AActor(const FObjectInitializer& ObjectInitializer);

	// Actors tick only when their class switches bCanEverTick on in its constructor.
	FActorTickFunction PrimaryActorTick;

	UWorld* GetWorld() const override;

	// The root component carries the actor's transform. Meant for constructors and set-up; false when the
	// component belongs to another actor.
	bool SetRootComponent(USceneComponent* NewRootComponent);
	USceneComponent* GetRootComponent() const { return RootComponent; }

	// Every component that this actor owns, in the order in which they were made.
	const TArray<TObjectPtr<UActorComponent>>& GetComponents() const { return OwnedComponents; }
	// The stand-in has no child actors, so bIncludeFromChildActors changes nothing.
	template <typename T>
	void GetComponents(TArray<T*>& OutComponents, bool bIncludeFromChildActors = false) const
	{
		OutComponents.Reset();
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component)) OutComponents.Add(Typed);
		}
	}
	template <typename T>
	T* FindComponentByClass() const
	{
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component)) return Typed;
		}
		return nullptr;
	}
	// The box around the actor's registered primitive components' bounds: those with collision, or all of them
	// with bNonColliding. Invalid (IsValid false) when there is none. No child actors exist in the stand-in.
	FBox GetComponentsBoundingBox(bool bNonColliding = false, bool bIncludeFromChildActors = false) const;

	// Called by components as they are made and destroyed.
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);

	// The root component's world transform (identity without a root).
	FTransform GetActorTransform() const;
	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FVector GetActorScale3D() const;
	FVector GetActorForwardVector() const;
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(FRotator NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(FVector NewScale3D);

	// Ticking. Enabling has an effect only for actors that can ever tick.
	void SetActorTickEnabled(bool bEnabled);
	bool IsActorTickEnabled() const;
	virtual void Tick(float DeltaSeconds) {}
	// Called by the world each frame in which the tick function runs.
	virtual void TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction);

	// Play. The world calls these: on spawn into a playing world, when the world begins play, when the actor is
	// destroyed and when the world ends.
	void DispatchBeginPlay();
	bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
	void RouteEndPlay(const EEndPlayReason::Type EndPlayReason);

	// Registration of the components with the world, done once when the actor is spawned.
	void RegisterAllComponents();
	void UnregisterAllComponents();
	virtual void PostInitializeComponents() {}

	// Removes the actor from its world and marks it for destruction; false when it is not in a world.
	bool Destroy();
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }

protected:
	virtual void BeginPlay();
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);

	UPROPERTY()
	TObjectPtr<USceneComponent> RootComponent;

private:
	friend class UWorld;

	UPROPERTY(Transient)
	TArray<TObjectPtr<UActorComponent>> OwnedComponents;

	bool bActorHasBegunPlay = false;
	bool bActorIsBeingDestroyed = false;
};

// An array of an actor's components of one type (the engine keeps a few inline; the stand-in's is a TArray).
template <typename T>
class TInlineComponentArray : public TArray<T>
{
public:
	TInlineComponentArray() = default;
	explicit TInlineComponentArray(const AActor* Actor, bool bIncludeFromChildActors = false)
	{
		if (Actor) Actor->GetComponents(*this, bIncludeFromChildActors);
	}
};
