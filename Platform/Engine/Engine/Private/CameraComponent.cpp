/*
 * Fills a view description from the camera's world placement and its lens, projection and
 * post-process settings.
 */
#include "Camera/CameraComponent.h"

UCameraComponent::UCameraComponent() = default;

void UCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView)
{
	DesiredView.Location = GetComponentLocation();
	DesiredView.Rotation = GetComponentRotation();
	DesiredView.FOV = FieldOfView;
	DesiredView.DesiredFOV = FieldOfView;
	DesiredView.AspectRatio = AspectRatio;
	DesiredView.bConstrainAspectRatio = bConstrainAspectRatio;
	DesiredView.ProjectionMode = ProjectionMode;
	DesiredView.OrthoWidth = OrthoWidth;
	DesiredView.PostProcessBlendWeight = PostProcessBlendWeight;
	// At weight zero the settings already in the caller's view are left untouched, though the
	// weight itself is still written.
	if (PostProcessBlendWeight > 0.0f) DesiredView.PostProcessSettings = PostProcessSettings;
}
