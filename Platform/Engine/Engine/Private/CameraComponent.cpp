#include "Camera/CameraComponent.h"

UCameraComponent::UCameraComponent() = default;
