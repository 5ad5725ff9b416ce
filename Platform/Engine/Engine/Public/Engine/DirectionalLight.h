/*
 * An ALight that adds only a constructor; the light component pointer is inherited.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/Light.h"
#include "DirectionalLight.generated.h"

UCLASS(BlueprintType)
class ENGINE_API ADirectionalLight : public ALight
{
	GENERATED_BODY()

public:
	explicit ADirectionalLight(const FObjectInitializer& ObjectInitializer);
};
