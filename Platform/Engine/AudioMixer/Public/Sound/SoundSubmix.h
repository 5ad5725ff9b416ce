// USoundSubmix: a mix bus. Sounds play into a submix; a submix mixes into its parent, and a submix without a
// parent mixes into the audio device's main submix.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "SoundSubmix.generated.h"

UCLASS(BlueprintType)
class AUDIOMIXER_API USoundSubmix : public UObject
{
	GENERATED_BODY()

public:
	// Read by the audio device when a sound, a listener or a recording first uses this submix.
	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	USoundSubmix* ParentSubmix = nullptr;
};
