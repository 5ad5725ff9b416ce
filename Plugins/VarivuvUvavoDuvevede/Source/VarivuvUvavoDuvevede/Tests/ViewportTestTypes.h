#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "ViewportTestTypes.generated.h"

// An engine that is not the game's (as inside an editor).
UCLASS()
class UViewportTestEditorEngine : public UEngine
{
	GENERATED_BODY()
};
