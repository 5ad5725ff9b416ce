// UEngine: owns the engine subsystems and the game world, and is ticked by the engine loop.
#pragma once

#include "CoreMinimal.h"
#include "Subsystems/EngineSubsystem.h"
#include "Subsystems/Subsystem.h"
#include "UObject/Object.h"
#include "Engine.generated.h"

class UWorld;
class FAudioDevice;
class UGameViewportClient;

UCLASS(Abstract)
class ENGINE_API UEngine : public UObject
{
	GENERATED_BODY()

public:
	// Makes the engine subsystems.
	virtual void Init();
	// Deinitialises the subsystems (at engine exit).
	virtual void PreExit();
	virtual void Tick(float DeltaSeconds);

	template <typename T>
	T* GetEngineSubsystem() const { return EngineSubsystemCollection.GetSubsystem<T>(); }
	USubsystem* GetEngineSubsystemBase(UClass* SubsystemClass) const { return EngineSubsystemCollection.GetSubsystemInternal(SubsystemClass); }

	virtual UWorld* GetGameWorld() const { return nullptr; }
	UWorld* GetWorldFromContextObject(const UObject* Object) const;
	// The main audio device, or null when the engine runs without audio output.
	FAudioDevice* GetMainAudioDeviceRaw() const;

	void AddReferencedObjects(FReferenceCollector& Collector) override;

	// The viewport client of the game's window; null when the engine shows no game window.
	UPROPERTY()
	UGameViewportClient* GameViewport = nullptr;

	// On-screen debug messages (shown in the viewport of a real engine).
	bool bEnableOnScreenDebugMessages = true;
	bool bEnableOnScreenDebugMessagesDisplay = true;

private:
	FSubsystemCollection<UEngineSubsystem> EngineSubsystemCollection;
};

ENGINE_API extern UEngine* GEngine;
