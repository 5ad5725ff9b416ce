// APlayerController: the controller of a local player. Player indices count the world's player controllers
// in the order they were spawned.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Controller.h"
#include "PlayerController.generated.h"

UCLASS()
class ENGINE_API APlayerController : public AController
{
	GENERATED_BODY()

public:
	explicit APlayerController(const FObjectInitializer& ObjectInitializer);
};
