// Actors that count their ticks, to show which of the camera actors the world ticks.
#pragma once

#include "CoreMinimal.h"
#include "CineCameraActor.h"
#include "ZorCineCameraActor.h"
#include "RigTestActors.generated.h"

UCLASS()
class ATickCountingRig : public AZorCineCameraActor
{
	GENERATED_BODY()

public:
	explicit ATickCountingRig(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
	void Tick(float DeltaSeconds) override
	{
		Super::Tick(DeltaSeconds);
		++Ticks;
	}
	int32 Ticks = 0;
};

UCLASS()
class ATickCountingCineCamera : public ACineCameraActor
{
	GENERATED_BODY()

public:
	explicit ATickCountingCineCamera(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
	void Tick(float DeltaSeconds) override
	{
		Super::Tick(DeltaSeconds);
		++Ticks;
	}
	int32 Ticks = 0;
};
