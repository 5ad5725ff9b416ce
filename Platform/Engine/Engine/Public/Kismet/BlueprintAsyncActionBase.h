// The base of asynchronous Blueprint nodes: a factory makes the node, content binds its output events, then the
// engine calls Activate. The node lives as long as the graph that made it holds it.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "BlueprintAsyncActionBase.generated.h"

UCLASS(Abstract)
class ENGINE_API UBlueprintAsyncActionBase : public UObject
{
	GENERATED_BODY()

public:
	// Game thread, once, after the output events are bound.
	virtual void Activate() {}
	// The node's work is done; it may be collected once nothing holds it.
	virtual void SetReadyToDestroy() {}
};
