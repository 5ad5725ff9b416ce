#pragma once

#include "CoreMinimal.h"
#include "Subsystems/EngineSubsystem.h"
#include "EngineTestTypes.generated.h"

// Counts its life: made once per engine, deinitialised at exit.
UCLASS()
class UCountingEngineSubsystem : public UEngineSubsystem
{
	GENERATED_BODY()

public:
	void Initialize(FSubsystemCollectionBase& Collection) override { ++Initialized; }
	void Deinitialize() override { ++Deinitialized; }
	static int32 Initialized;
	static int32 Deinitialized;
};

// Its default object declines, so no instance is made.
UCLASS()
class UDecliningEngineSubsystem : public UEngineSubsystem
{
	GENERATED_BODY()

public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return false; }
};
