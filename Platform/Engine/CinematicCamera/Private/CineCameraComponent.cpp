/*
 * Derives view angles from focal length and sensor size, and stores the horizontal one in the
 * inherited FieldOfView that the base class uses for the view.
 */
#include "CineCameraComponent.h"

#include <cmath>

namespace
{
constexpr double Pi = 3.14159265358979323846;
}

UCineCameraComponent::UCineCameraComponent()
{
	FieldOfView = GetHorizontalFieldOfView();
	AspectRatio = Filmback.SensorWidth / Filmback.SensorHeight;
}

void UCineCameraComponent::SetCurrentFocalLength(float InFocalLength)
{
	if (InFocalLength <= 0.0f) return;
	CurrentFocalLength = InFocalLength;
	FieldOfView = GetHorizontalFieldOfView();
}

float UCineCameraComponent::GetHorizontalFieldOfView() const
{
	if (CurrentFocalLength <= 0.0f) return FieldOfView;
	// Twice the angle whose tangent is half the width over the focal length: 24.89 / 70 = 0.3556
	// gives about 39.1 degrees.
	return float(2.0 * std::atan(double(Filmback.SensorWidth) * LensSettings.SqueezeFactor / (2.0 * double(CurrentFocalLength))) * 180.0 / Pi);
}

float UCineCameraComponent::GetVerticalFieldOfView() const
{
	if (CurrentFocalLength <= 0.0f) return FieldOfView;
	return float(2.0 * std::atan(double(Filmback.SensorHeight) / (2.0 * double(CurrentFocalLength))) * 180.0 / Pi);
}

void UCineCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView)
{
	// The sensor, squeeze and focal length are public and may have changed without
	// SetCurrentFocalLength.
	if (CurrentFocalLength > 0.0f) FieldOfView = GetHorizontalFieldOfView();
	Super::GetCameraView(DeltaTime, DesiredView);
}
