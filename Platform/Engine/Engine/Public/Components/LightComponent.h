// ULightComponent: a light that lights surfaces directly (directional, point).
#pragma once

#include "CoreMinimal.h"
#include "Components/LightComponentBase.h"
#include "LightComponent.generated.h"

UCLASS(Abstract, BlueprintType)
class ENGINE_API ULightComponent : public ULightComponentBase
{
	GENERATED_BODY()

public:
	// Whether the light's specular highlight is drawn (scale of it).
	UPROPERTY(EditAnywhere)
	float SpecularScale = 1.0f;
};
