// The recorder's project settings, in the Engine configuration's section
// [/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]. Read through the class default object, each
// time they are needed.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "VarivuvUvavoDuvevedeSettings.generated.h"

UCLASS(config = Engine, defaultconfig)
class VARIVUVUVAVODUVEVEDE_API UVarivuvUvavoDuvevedeSettings : public UObject
{
	GENERATED_BODY()

public:
	// Read by the encoder factory each time an encoder is made.
	UPROPERTY(Config, EditAnywhere)
	bool bUseHardwareAcceleration = true;

	// Makes an encoder whatever the GPU vendor.
	UPROPERTY(Config, EditAnywhere)
	bool bForceHardwareAccelerationForAllVendors = false;

	// Writes every frame handed to the recorder as a JPEG into the saved-data folder.
	UPROPERTY(Config, EditAnywhere)
	bool bDebugDumpEachFrame = false;

	// Sizes the encoder's rings and caps the last-seconds window, in seconds.
	UPROPERTY(Config, EditAnywhere)
	float MaxLastSecondsToRecord = 600.0f;

	// Declared, loaded and editable; nothing reads it.
	UPROPERTY(Config, EditAnywhere)
	bool bShowRecordingsInMediaFolders = true;
};
