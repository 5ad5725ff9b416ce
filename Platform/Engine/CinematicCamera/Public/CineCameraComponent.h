// UCineCameraComponent: a camera described as a film camera: a lens focal length on a filmback (sensor), from
// which its horizontal field of view follows (with the lens's anamorphic squeeze).
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraComponent.h"
#include "CineCameraComponent.generated.h"

// The sensor, in millimetres (a Super 35 frame by default).
struct FCameraFilmbackSettings
{
	float SensorWidth = 24.89f;
	float SensorHeight = 18.67f;
	float SensorAspectRatio = 24.89f / 18.67f;
};

struct FCameraLensSettings
{
	float MinFocalLength = 4.0f;
	float MaxFocalLength = 1000.0f;
	float MinFStop = 1.2f;
	float MaxFStop = 22.0f;
	// Horizontal stretch of an anamorphic lens (1: none).
	float SqueezeFactor = 1.0f;
};

UCLASS(BlueprintType, Blueprintable)
class CINEMATICCAMERA_API UCineCameraComponent : public UCameraComponent
{
	GENERATED_BODY()

public:
	UCineCameraComponent();

	FCameraFilmbackSettings Filmback;
	FCameraLensSettings LensSettings;

	// Focal length in millimetres.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float CurrentFocalLength = 35.0f;

	// f-stop.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float CurrentAperture = 2.8f;

	// Sets the focal length and the field of view that it gives on the sensor.
	void SetCurrentFocalLength(float InFocalLength);
	// Horizontal field of view in degrees, from the focal length, the sensor width and the squeeze.
	float GetHorizontalFieldOfView() const;
	float GetVerticalFieldOfView() const;

	void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) override;
};
