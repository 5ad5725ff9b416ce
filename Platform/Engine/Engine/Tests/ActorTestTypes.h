/*
 * Counts begin-play, end-play and tick calls on a component, and ticks on the actor that owns it,
 * so that tests can compare the counts with the frames they ran.
 */
#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "GameFramework/Actor.h"
#include "ActorTestTypes.generated.h"

// A component that ticks and counts its play and ticks.
UCLASS()
class UCountingTestComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	UCountingTestComponent() { PrimaryComponentTick.bCanEverTick = true; }
	void BeginPlay() override
	{
		Super::BeginPlay();
		++BeganPlay;
	}
	void EndPlay(const EEndPlayReason::Type Reason) override
	{
		Super::EndPlay(Reason);
		++EndedPlay;
	}
	// Component and actor count separately, so a test can stop one tick and see the other go on.
	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override { ++Ticks; }
	int32 BeganPlay = 0;
	int32 EndedPlay = 0;
	int32 Ticks = 0;
};

// A ticking actor: a root with a counting component below it.
UCLASS()
class ACountingTestActor : public AActor
{
	GENERATED_BODY()

public:
	ACountingTestActor()
	{
		PrimaryActorTick.bCanEverTick = true;
		Root = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
		SetRootComponent(Root);
		Counter = CreateDefaultSubobject<UCountingTestComponent>(TEXT("Counter"));
		Counter->SetupAttachment(Root);
		// The offset lies off the yaw axis, so turning the root moves this component in the world.
		Counter->SetRelativeLocation(FVector(10, 0, 0));
	}
	void Tick(float DeltaSeconds) override { ++Ticks; }

	UPROPERTY()
	TObjectPtr<USceneComponent> Root;

	UPROPERTY()
	TObjectPtr<UCountingTestComponent> Counter;

	int32 Ticks = 0;
};
