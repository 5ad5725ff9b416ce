#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "LatentActionManager.generated.h"

// Where a latent Blueprint node resumes: the callback object's function ExecutionFunction, called with the
// int32 parameter Linkage.
USTRUCT(BlueprintType)
struct ENGINE_API FLatentActionInfo
{
	GENERATED_BODY()

	UPROPERTY()
	int32 Linkage = -1;

	UPROPERTY()
	int32 UUID = -1;

	UPROPERTY()
	FName ExecutionFunction;

	UPROPERTY()
	UObject* CallbackTarget = nullptr;

	FLatentActionInfo() = default;
	FLatentActionInfo(int32 InLinkage, int32 InUUID, const TCHAR* InFunctionName, UObject* InCallbackTarget)
		: Linkage(InLinkage), UUID(InUUID), ExecutionFunction(InFunctionName), CallbackTarget(InCallbackTarget) {}
};
