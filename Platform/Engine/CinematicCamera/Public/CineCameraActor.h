// ACineCameraActor: a camera actor whose camera component is a cine camera. It can tick (the engine's cine camera
// follows a look-at target each frame; the stand-in has no look-at tracking, so its tick does nothing more).
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraActor.h"
#include "CineCameraActor.generated.h"

class UCineCameraComponent;

UCLASS(BlueprintType, Blueprintable)
class CINEMATICCAMERA_API ACineCameraActor : public ACameraActor
{
	GENERATED_BODY()

public:
	explicit ACineCameraActor(const FObjectInitializer& ObjectInitializer);

	UCineCameraComponent* GetCineCameraComponent() const { return CineCameraComponent; }

	void Tick(float DeltaSeconds) override;

private:
	UPROPERTY()
	TObjectPtr<UCineCameraComponent> CineCameraComponent;
};
