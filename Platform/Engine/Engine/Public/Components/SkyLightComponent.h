// USkyLightComponent: light from the whole sky: an ambient term, brighter on surfaces facing up, without a
// highlight.
#pragma once

#include "CoreMinimal.h"
#include "Components/LightComponentBase.h"
#include "SkyLightComponent.generated.h"

UCLASS(BlueprintType)
class ENGINE_API USkyLightComponent : public ULightComponentBase
{
	GENERATED_BODY()

public:
	USkyLightComponent();

	// The colour from below (surfaces facing down); LightColor is the colour from above.
	UPROPERTY(EditAnywhere)
	FLinearColor LowerHemisphereColor = FLinearColor(0.1f, 0.1f, 0.1f, 1.0f);

protected:
	FLightSceneProxy* CreateSceneProxy() const override;
};
