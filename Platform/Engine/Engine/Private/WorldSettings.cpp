/*
 * Hands construction on to the parent class and adds nothing.
 */
#include "GameFramework/WorldSettings.h"
#include "UObject/ObjectInitializer.h"

AWorldSettings::AWorldSettings(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
