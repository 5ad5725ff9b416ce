// UWorld: the running level: its game time, the frame's delta time and its timers.
#pragma once

#include "CoreMinimal.h"
#include "TimerManager.h"
#include "UObject/Object.h"
#include "World.generated.h"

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

	EWorldType::Type WorldType = EWorldType::Game;

	// Per-world tick hooks for the world's contents (actors tick through it).
	TMulticastDelegate<void(UWorld*, float)> OnWorldTick;

private:
	TUniquePtr<FTimerManager> TimerManager;
	double TimeSeconds = 0;
	double RealTimeSeconds = 0;
	double UnpausedTimeSeconds = 0;
	float DeltaTimeSeconds = 0;
	bool bPaused = false;
	bool bBegunPlay = false;
};

ENGINE_API extern UWorld* GWorld;
