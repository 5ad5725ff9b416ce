// APawn: an actor that a controller can possess; the player sees the world through the first camera component
// of the pawn its controller possesses.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Pawn.generated.h"

class AController;

UCLASS()
class ENGINE_API APawn : public AActor
{
	GENERATED_BODY()

public:
	explicit APawn(const FObjectInitializer& ObjectInitializer);

	AController* GetController() const { return Controller; }

private:
	friend class AController;

	UPROPERTY()
	TObjectPtr<AController> Controller;
};
