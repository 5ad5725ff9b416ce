// UCameraComponent: a point of view, placed by its scene transform, with a horizontal field of view and an
// aspect ratio.
#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "CameraComponent.generated.h"

UCLASS(BlueprintType, Blueprintable)
class ENGINE_API UCameraComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	UCameraComponent();

	// Horizontal field of view, in degrees.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float FieldOfView = 90.0f;

	// Width divided by height.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float AspectRatio = 16.0f / 9.0f;

	virtual void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }
	void SetAspectRatio(float InAspectRatio) { AspectRatio = InAspectRatio; }
};
