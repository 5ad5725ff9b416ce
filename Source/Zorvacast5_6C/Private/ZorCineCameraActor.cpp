/*
 * Builds a chain of scene components in the constructor, RigRoot, OrbitPivot, MoveOffset,
 * ShakeOffset, and hangs the inherited camera at its end, so a transform set on one level carries
 * everything below it.
 */
#include "ZorCineCameraActor.h"
#include "CineCameraComponent.h"
#include "Components/SceneComponent.h"

AZorCineCameraActor::AZorCineCameraActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
	// The content moves the rig through its components; the cine camera's per-frame work is not wanted here.
	PrimaryActorTick.bCanEverTick = false;

	RigRoot = CreateDefaultSubobject<USceneComponent>(TEXT("RigRoot"));
	OrbitPivot = CreateDefaultSubobject<USceneComponent>(TEXT("OrbitPivot"));
	MoveOffset = CreateDefaultSubobject<USceneComponent>(TEXT("MoveOffset"));
	ShakeOffset = CreateDefaultSubobject<USceneComponent>(TEXT("ShakeOffset"));

	// Read before the root is replaced; afterwards GetRootComponent returns RigRoot and the
	// inherited root could no longer be reattached.
	USceneComponent* FormerRoot = GetRootComponent();
	SetRootComponent(RigRoot);

	OrbitPivot->SetupAttachment(RigRoot);
	MoveOffset->SetupAttachment(OrbitPivot);
	ShakeOffset->SetupAttachment(MoveOffset);

	if (FormerRoot && FormerRoot != RigRoot)
	{
		FormerRoot->SetupAttachment(ShakeOffset);
	}
	if (UCineCameraComponent* Camera = GetCineCameraComponent())
	{
		// Parented straight to ShakeOffset, beside the former root, so moving that root does not
		// move the camera.
		Camera->SetupAttachment(ShakeOffset);
	}

	for (USceneComponent* Level : {RigRoot.Get(), OrbitPivot.Get(), MoveOffset.Get(), ShakeOffset.Get()})
	{
		Level->SetRelativeLocation(FVector::ZeroVector());
		Level->SetRelativeRotation(FRotator::ZeroRotator());
		Level->SetRelativeScale3D(FVector(1.0f, 1.0f, 1.0f));
	}
}
