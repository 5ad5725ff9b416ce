// The sync level: a render target "SyncRenderTarget" that stays dark and a silent main submix until content calls
// SyncLevelLibrary.Flash, which turns the target white and starts a loud tone in that same game frame. A
// recording of it shows how far its sound and picture lie apart.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "SyncLevel.generated.h"

class UTextureRenderTarget2D;
class UWorld;

class FSyncLevel
{
public:
	// Game thread, after the engine's Init.
	explicit FSyncLevel(UWorld* InWorld);
	~FSyncLevel();
	UE_NONCOPYABLE(FSyncLevel)

private:
	void Paint();

	UWorld* World = nullptr;
	UTextureRenderTarget2D* RenderTarget = nullptr;
	FDelegateHandle TickHandle;
};

UCLASS()
class USyncLevelLibrary : public UObject
{
	GENERATED_BODY()

public:
	// White picture and a 1000 Hz tone from this game frame on; false without a sync level or an audio device.
	UFUNCTION(BlueprintCallable)
	static bool Flash();
};
