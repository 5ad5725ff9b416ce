// UActorComponent: a part of an actor. It is owned by the actor that is its outer, registered with the actor's
// world when the actor is spawned, begins and ends play with the actor and may tick. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"
#include "ActorComponent.generated.h"

class AActor;
class UWorld;

UCLASS(Abstract, BlueprintType)
class ENGINE_API UActorComponent : public UObject
{
	GENERATED_BODY()

public:
	UActorComponent();

	// Components do not tick unless their class switches this on in its constructor.
	FActorComponentTickFunction PrimaryComponentTick;

	// The actor that owns the component: its outer actor, if any.
	AActor* GetOwner() const;
	UWorld* GetWorld() const override;

	// Registers with the owner's world (OnRegister); nothing happens without a world.
	void RegisterComponent();
	void RegisterComponentWithWorld(UWorld* InWorld);
	void UnregisterComponent();
	bool IsRegistered() const { return bRegistered; }

	// Called by the owning actor when it begins or ends play.
	virtual void BeginPlay();
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
	bool HasBegunPlay() const { return bHasBegunPlay; }

	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) {}
	void SetComponentTickEnabled(bool bEnabled);
	bool IsComponentTickEnabled() const;

	// Unregisters the component, removes it from its owner and marks it for destruction.
	void DestroyComponent();

	void PostInitProperties() override;

	// Render state (game thread): what the component has in its world's scene (a primitive's scene proxy, a
	// light). Made after OnRegister when the world has a scene, destroyed before OnUnregister.
	bool IsRenderStateCreated() const { return bRenderStateCreated; }
	// Recreates the render state (after a change the scene cannot take as an update).
	void MarkRenderStateDirty();
	void RecreateRenderState_Concurrent();

protected:
	virtual void OnRegister();
	virtual void OnUnregister();
	virtual void CreateRenderState_Concurrent(void* Context) { bRenderStateCreated = true; }
	virtual void DestroyRenderState_Concurrent() { bRenderStateCreated = false; }
	// Sends the component's new world transform to its render state.
	virtual void SendRenderTransform_Concurrent() {}

	bool bRenderStateCreated = false;

public:
	void BeginDestroy() override;

private:
	friend class UWorld;

private:
	UWorld* WorldPrivate = nullptr;
	bool bRegistered = false;
	bool bHasBegunPlay = false;
};
