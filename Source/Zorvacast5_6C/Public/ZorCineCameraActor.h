// The cinematic camera rig: a cine camera hanging below four plain scene components, one per kind of motion,
// which the content drives: RigRoot places the rig, OrbitPivot turns about it, MoveOffset shifts the camera
// from the pivot and ShakeOffset carries short shakes. The actor itself moves nothing and never ticks.
#pragma once

#include "CoreMinimal.h"
#include "CineCameraActor.h"
#include "ZorCineCameraActor.generated.h"

class USceneComponent;

UCLASS()
class ZORVACAST5_6C_API AZorCineCameraActor : public ACineCameraActor
{
	GENERATED_BODY()

public:
	explicit AZorCineCameraActor(const FObjectInitializer& ObjectInitializer);

	// The actor's root: where the whole rig stands.
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, Category = "Rig")
	TObjectPtr<USceneComponent> RigRoot;

	// Below RigRoot: rotating it swings the camera about the rig's position.
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, Category = "Rig")
	TObjectPtr<USceneComponent> OrbitPivot;

	// Below OrbitPivot: the camera's offset from the pivot.
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, Category = "Rig")
	TObjectPtr<USceneComponent> MoveOffset;

	// Below MoveOffset: the parent of the camera, for shakes.
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, Category = "Rig")
	TObjectPtr<USceneComponent> ShakeOffset;
};
