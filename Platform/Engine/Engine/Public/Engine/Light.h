// ALight: an actor whose root is a light component ("LightComponent").
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Light.generated.h"

class ULightComponent;

UCLASS(Abstract, BlueprintType)
class ENGINE_API ALight : public AActor
{
	GENERATED_BODY()

public:
	ALight();
	explicit ALight(const FObjectInitializer& ObjectInitializer);
	ULightComponent* GetLightComponent() const { return LightComponent; }

protected:
	UPROPERTY()
	TObjectPtr<ULightComponent> LightComponent;
};
