// AController: an actor that possesses a pawn and steers it.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Controller.generated.h"

class APawn;

UCLASS()
class ENGINE_API AController : public AActor
{
	GENERATED_BODY()

public:
	explicit AController(const FObjectInitializer& ObjectInitializer);

	// Takes control of InPawn (releasing a pawn possessed before; a pawn has one controller at most).
	virtual void Possess(APawn* InPawn);
	virtual void UnPossess();
	APawn* GetPawn() const { return Pawn; }

protected:
	// The possessed pawn; null when none.
	UPROPERTY()
	TObjectPtr<APawn> Pawn;
};
