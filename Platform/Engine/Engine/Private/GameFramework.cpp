/*
 * Pairs controllers with pawns, keeping the pointers on both sides in step, and finds a world's
 * player controllers by counting through its actors.
 */
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/GameplayStatics.h"

AController::AController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

void AController::Possess(APawn* InPawn)
{
	if (InPawn == Pawn) return;
	UnPossess();
	if (!InPawn) return;
	// The pawn's former controller lets go first; otherwise two controllers would point at one
	// pawn.
	if (AController* Previous = InPawn->Controller) Previous->UnPossess();
	Pawn = InPawn;
	InPawn->Controller = this;
}

void AController::UnPossess()
{
	// The pawn's pointer is cleared only while it still names this controller, so a newer owner
	// keeps its pawn.
	if (Pawn && Pawn->Controller == this) Pawn->Controller = nullptr;
	Pawn = nullptr;
}

APlayerController::APlayerController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

APawn::APawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex)
{
	UWorld* World = GEngine ? GEngine->GetWorldFromContextObject(WorldContextObject) : nullptr;
	if (!World || PlayerIndex < 0) return nullptr;
	int32 Index = 0;
	for (AActor* Actor : World->GetActors())
	{
		APlayerController* Controller = Cast<APlayerController>(Actor);
		if (!IsValid(Controller) || Controller->IsActorBeingDestroyed()) continue;
		// Skipped controllers do not count, so once the first is destroyed the second answers to
		// index 0.
		if (Index++ == PlayerIndex) return Controller;
	}
	return nullptr;
}
