#include "CineCameraComponent.h"

#include <cmath>

UCineCameraComponent::UCineCameraComponent()
{
	FieldOfView = GetHorizontalFieldOfView();
	AspectRatio = SensorWidth / SensorHeight;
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
	return float(2.0 * std::atan(double(SensorWidth) / (2.0 * double(CurrentFocalLength))) * 180.0 / 3.14159265358979323846);
}
