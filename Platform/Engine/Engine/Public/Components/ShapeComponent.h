// UShapeComponent: a collision shape. It draws nothing in a game, so it makes no scene proxy; its bounds are the
// shape's.
#pragma once

#include "CoreMinimal.h"
#include "Components/PrimitiveComponent.h"
#include "ShapeComponent.generated.h"

UCLASS(Abstract, BlueprintType)
class ENGINE_API UShapeComponent : public UPrimitiveComponent
{
	GENERATED_BODY()

public:
	UShapeComponent();
};
