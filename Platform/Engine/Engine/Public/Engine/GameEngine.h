#pragma once

#include "Engine/Engine.h"
#include "GameEngine.generated.h"

class FSceneViewport;
class SViewport;
class SWindow;
struct FGameScreenshotCapture;

// The engine of a game: one game world that it ticks every frame, shown in the game's window. The window
// (client size from "-ResX=" and "-ResY=", 1280 x 720 otherwise) holds the viewport widget, which shows the
// scene viewport with the game's widgets over it.
UCLASS()
class ENGINE_API UGameEngine : public UEngine
{
	GENERATED_BODY()

public:
	void Init() override;
	void PreExit() override;
	void Tick(float DeltaSeconds) override;
	UWorld* GetGameWorld() const override { return GameWorld; }
	// The engine's objects (its subsystems among them) live in the game world.
	UWorld* GetWorld() const override { return GameWorld; }
	// Replaces the running world (a new level); the old one is destroyed.
	void SetGameWorld(UWorld* NewWorld);

	// Game thread: draws the game's viewport (and takes a requested screenshot once it is presented).
	void RedrawViewports();

	UPROPERTY()
	UWorld* GameWorld = nullptr;

	// Made by Init while the Slate application runs; empty otherwise and after PreExit.
	TSharedPtr<SWindow> GameViewportWindow;
	TSharedPtr<SViewport> GameViewportWidget;
	TSharedPtr<FSceneViewport> SceneViewport;

private:
	void CreateGameWindow();
	void DestroyGameWindow();

	TSharedPtr<FGameScreenshotCapture> ScreenshotCapture;
};
