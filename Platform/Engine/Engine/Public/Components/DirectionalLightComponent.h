// UDirectionalLightComponent: light from infinitely far away, travelling along the component's forward vector.
#pragma once

#include "CoreMinimal.h"
#include "Components/LightComponent.h"
#include "DirectionalLightComponent.generated.h"

UCLASS(BlueprintType)
class ENGINE_API UDirectionalLightComponent : public ULightComponent
{
	GENERATED_BODY()

public:
	UDirectionalLightComponent();

protected:
	FLightSceneProxy* CreateSceneProxy() const override;
};
