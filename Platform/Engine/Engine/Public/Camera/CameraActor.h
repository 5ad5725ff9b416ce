// ACameraActor: an actor that carries a camera. Its root is a plain scene component, "SceneComponent", with the
// camera component, "CameraComponent", attached below it.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "CameraActor.generated.h"

class UCameraComponent;
class USceneComponent;

UCLASS(BlueprintType, Blueprintable)
class ENGINE_API ACameraActor : public AActor
{
	GENERATED_BODY()

public:
	explicit ACameraActor(const FObjectInitializer& ObjectInitializer);

	UCameraComponent* GetCameraComponent() const { return CameraComponent; }

private:
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, meta = (AllowPrivateAccess = "true"))
	TObjectPtr<UCameraComponent> CameraComponent;

	UPROPERTY()
	TObjectPtr<USceneComponent> SceneComponent;
};
