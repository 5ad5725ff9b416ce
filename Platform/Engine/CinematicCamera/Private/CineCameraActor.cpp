/*
 * Builds a camera actor whose inherited camera component is created as a cine one, and keeps a
 * typed pointer to that component.
 */
#include "CineCameraActor.h"
#include "CineCameraComponent.h"

ACineCameraActor::ACineCameraActor(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer.SetDefaultSubobjectClass<UCineCameraComponent>(TEXT("CameraComponent")))
{
	CineCameraComponent = Cast<UCineCameraComponent>(GetCameraComponent());
	PrimaryActorTick.bCanEverTick = true;
	SetActorTickEnabled(true);
}

void ACineCameraActor::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
}
