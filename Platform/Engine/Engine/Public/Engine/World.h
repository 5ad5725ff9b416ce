// UWorld: the running level: its game time, the frame's delta time and its timers.
#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"
#include "TimerManager.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "World.generated.h"

class AActor;
class AWorldSettings;
class FSceneInterface;

// How an actor is spawned: its name (unique in the world when none is given) and its owner.
struct FActorSpawnParameters
{
	FName Name;
	AActor* Owner = nullptr;
	EObjectFlags ObjectFlags = RF_Transactional;
};

namespace EWorldType
{
enum Type { None, Game, Editor, PIE, EditorPreview, GamePreview, Inactive };
}

UCLASS()
class ENGINE_API UWorld : public UObject
{
	GENERATED_BODY()

public:
	UWorld();
	~UWorld() override;

	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
	FTimerManager& GetTimerManager() const { return *TimerManager; }

	// Seconds of game time since the world began play (stops while paused).
	double GetTimeSeconds() const { return TimeSeconds; }
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	double GetUnpausedTimeSeconds() const { return UnpausedTimeSeconds; }
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	// This frame's times: real time and game time with their deltas.
	FGameTime GetTime() const { return FGameTime::CreateDilated(RealTimeSeconds, DeltaRealTimeSeconds, TimeSeconds, DeltaTimeSeconds); }
	bool IsPaused() const { return bPaused; }
	void SetPaused(bool bInPaused) { bPaused = bInPaused; }
	bool HasBegunPlay() const { return bBegunPlay; }
	bool IsGameWorld() const { return WorldType == EWorldType::Game || WorldType == EWorldType::PIE; }

	// Game thread: advances time, runs timers and the world's ticking objects.
	virtual void Tick(float DeltaSeconds);
	virtual void BeginPlay();
	// Ends play and marks the world as garbage.
	virtual void DestroyWorld(bool bInformEngineOfWorld = true);
	static UWorld* CreateWorld(EWorldType::Type InWorldType, FName WorldName = NAME_None);

	// Spawning (game thread): makes the actor with the world as its outer, places its root component, registers
	// its components and, when the world has begun play, begins the actor's play. Null for a class that is not
	// an actor or cannot be made.
	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	template <typename T>
	T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActor(T::StaticClass(), nullptr, nullptr, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActor(T::StaticClass(), &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Class && Class->IsChildOf(T::StaticClass()) ? static_cast<T*>(SpawnActor(Class, &Transform, SpawnParameters)) : nullptr;
	}
	// Ends the actor's play, unregisters its components and marks it for destruction.
	bool DestroyActor(AActor* Actor);
	// The actors of the world, in spawn order.
	const TArray<TObjectPtr<AActor>>& GetActors() const { return Actors; }

	EWorldType::Type WorldType = EWorldType::Game;

	// The world's scene, made with the world and released when the world is destroyed.
	FSceneInterface* Scene = nullptr;
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }
	ERHIFeatureLevel::Type FeatureLevel = ERHIFeatureLevel::SM5;
	// The world's settings (made with the world; not one of its spawned actors).
	AWorldSettings* GetWorldSettings(bool bCheckStreamingPersistent = false, bool bChecked = true) const;

	// Seconds of the last frame's delta time, as the engine exposes the field.
	float DeltaTimeSeconds = 0;
	float DeltaRealTimeSeconds = 0;

	// Per-world tick hooks for the world's contents (actors tick through it).
	TMulticastDelegate<void(UWorld*, float)> OnWorldTick;

private:
	// Runs the tick functions of the actors and of their components for one frame.
	void TickActors(float DeltaSeconds);
	void BeginPlayActors();
	void EndPlayActors();

	UPROPERTY(Transient)
	TArray<TObjectPtr<AActor>> Actors;

	TUniquePtr<FTimerManager> TimerManager;
	double TimeSeconds = 0;
	double RealTimeSeconds = 0;
	double UnpausedTimeSeconds = 0;
	UPROPERTY(Transient)
	TObjectPtr<AWorldSettings> WorldSettings;
	bool bPaused = false;
	bool bBegunPlay = false;
};

ENGINE_API extern UWorld* GWorld;
