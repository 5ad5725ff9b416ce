// UEngine: owns the engine subsystems and the game world, and is ticked by the engine loop.
#pragma once

#include "CoreMinimal.h"
#include "Subsystems/EngineSubsystem.h"
#include "Subsystems/Subsystem.h"
#include "UObject/Object.h"
#include "Engine.generated.h"

class FAudioDevice;
class UWorld;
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
	// The main audio device: made by Init, gone after PreExit; null outside that time.
	FAudioDevice* GetMainAudioDeviceRaw() const;
	UWorld* GetWorldFromContextObject(const UObject* Object) const;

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
