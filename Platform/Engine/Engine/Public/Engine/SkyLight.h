// ASkyLight: an actor whose root is a sky light component ("SkyLightComponent").
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "SkyLight.generated.h"

class USkyLightComponent;

UCLASS(BlueprintType)
class ENGINE_API ASkyLight : public AActor
{
	GENERATED_BODY()

public:
	explicit ASkyLight(const FObjectInitializer& ObjectInitializer);
	USkyLightComponent* GetLightComponent() const { return LightComponent; }

private:
	UPROPERTY()
	TObjectPtr<USkyLightComponent> LightComponent;
};
