// AWorldSettings: the world's settings. The world makes one (it is not among the world's spawned actors).
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "WorldSettings.generated.h"

UCLASS(BlueprintType)
class ENGINE_API AWorldSettings : public AActor
{
	GENERATED_BODY()

public:
	explicit AWorldSettings(const FObjectInitializer& ObjectInitializer);

	// World units per metre.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float WorldToMeters = 100.0f;
};
