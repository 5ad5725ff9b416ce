// UCameraComponent: a point of view, placed by its scene transform: a perspective view with a horizontal field of
// view or an orthographic one with a width, an aspect ratio, and post-process settings with their blend weight.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraTypes.h"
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

	// Width of the view in world units, for orthographic cameras.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float OrthoWidth = 512.0f;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	bool bConstrainAspectRatio = false;

	ECameraProjectionMode::Type ProjectionMode = ECameraProjectionMode::Perspective;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float PostProcessBlendWeight = 1.0f;

	FPostProcessSettings PostProcessSettings;

	virtual void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }
	void SetAspectRatio(float InAspectRatio) { AspectRatio = InAspectRatio; }
	void SetOrthoWidth(float InOrthoWidth) { OrthoWidth = InOrthoWidth; }
	void SetProjectionMode(ECameraProjectionMode::Type InProjectionMode) { ProjectionMode = InProjectionMode; }
	void SetPostProcessBlendWeight(float InWeight) { PostProcessBlendWeight = InWeight; }
	void SetConstraintAspectRatio(bool bInConstrain) { bConstrainAspectRatio = bInConstrain; }

	// Game thread: the camera's view this frame: its world location and rotation, projection, field of view or
	// width, aspect ratio, and post-process settings with their weight.
	virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView);
};
