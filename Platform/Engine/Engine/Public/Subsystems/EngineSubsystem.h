#pragma once

#include "Subsystems/Subsystem.h"
#include "EngineSubsystem.generated.h"

// A subsystem that lives as long as the engine.
UCLASS(Abstract)
class ENGINE_API UEngineSubsystem : public UDynamicSubsystem
{
	GENERATED_BODY()
};
