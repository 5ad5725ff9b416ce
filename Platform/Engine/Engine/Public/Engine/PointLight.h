/*
 * An ALight with an added, typed UPointLightComponent pointer.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/Light.h"
#include "PointLight.generated.h"

class UPointLightComponent;

UCLASS(BlueprintType)
class ENGINE_API APointLight : public ALight
{
	GENERATED_BODY()

public:
	explicit APointLight(const FObjectInitializer& ObjectInitializer);
	/* Not a UPROPERTY, so this pointer alone keeps no component alive. */
	UPointLightComponent* PointLightComponent = nullptr;
};
