// UPointLightComponent: light from a point, falling off with the square of the distance and reaching zero at the
// attenuation radius.
#pragma once

#include "CoreMinimal.h"
#include "Components/LightComponent.h"
#include "PointLightComponent.generated.h"

UCLASS(BlueprintType)
class ENGINE_API UPointLightComponent : public ULightComponent
{
	GENERATED_BODY()

public:
	UPointLightComponent();

	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	float AttenuationRadius = 1000.0f;

	UFUNCTION(BlueprintCallable)
	void SetAttenuationRadius(float NewRadius);

protected:
	FLightSceneProxy* CreateSceneProxy() const override;
};
