// UCineCameraComponent: a camera described as a film camera: a lens focal length on a filmback (sensor), from
// which its horizontal field of view follows.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraComponent.h"
#include "CineCameraComponent.generated.h"

UCLASS(BlueprintType, Blueprintable)
class CINEMATICCAMERA_API UCineCameraComponent : public UCameraComponent
{
	GENERATED_BODY()

public:
	UCineCameraComponent();

	// Sensor size in millimetres (a Super 35 frame by default).
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float SensorWidth = 24.89f;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float SensorHeight = 18.67f;

	// Focal length in millimetres.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float CurrentFocalLength = 35.0f;

	// f-stop.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float CurrentAperture = 2.8f;

	// Sets the focal length and the field of view that it gives on the sensor.
	void SetCurrentFocalLength(float InFocalLength);
	// Horizontal field of view in degrees, from the focal length and the sensor width.
	float GetHorizontalFieldOfView() const;
};
