// Receives the process node's Completed event in tests, and serves as a world context object.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "ProcessTestReceiver.generated.h"

UCLASS()
class UProcessTestReceiver : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION()
	void OnCompleted() { ++Fired; }

	int32 Fired = 0;
};
