#pragma once

#include "Engine/Engine.h"
#include "GameEngine.generated.h"

// The engine of a game: one game world that it ticks every frame.
UCLASS()
class ENGINE_API UGameEngine : public UEngine
{
	GENERATED_BODY()

public:
	void Init() override;
	void PreExit() override;
	void Tick(float DeltaSeconds) override;
	UWorld* GetGameWorld() const override { return GameWorld; }
	// Replaces the running world (a new level); the old one is destroyed.
	void SetGameWorld(UWorld* NewWorld);

	UPROPERTY()
	UWorld* GameWorld = nullptr;
};
