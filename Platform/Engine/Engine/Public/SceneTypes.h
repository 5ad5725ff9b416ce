// The persistent per-view state of the renderer (temporal history, exposure, Lumen scene data) and the reference
// through which a view's owner keeps it.
#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

class FSceneInterface;

// Render thread once allocated, except the game-thread record of AddLumenSceneData.
class ENGINE_API FSceneViewStateInterface
{
public:
	virtual ~FSceneViewStateInterface() = default;
	// Game thread: gives the view state its own Lumen scene data for a scene at a surface-cache resolution.
	// The stand-in renders no Lumen; it records the calls.
	virtual void AddLumenSceneData(FSceneInterface* InScene, float InSurfaceCacheResolution = 1.0f) = 0;
	virtual void RemoveLumenSceneData(FSceneInterface* InScene) = 0;
	virtual bool HasLumenSceneData() const = 0;

	struct FLumenSceneDataRecord
	{
		FSceneInterface* Scene = nullptr;
		float SurfaceCacheResolution = 0.0f;
	};
	// Game thread: every AddLumenSceneData call so far, in order.
	virtual TArray<FLumenSceneDataRecord> GetLumenSceneDataCalls() const = 0;
	// How many frames have been rendered with this state (any thread; updated by the render thread).
	virtual int32 GetFrameIndex() const = 0;
	virtual ERHIFeatureLevel::Type GetFeatureLevel() const = 0;
	// Render thread: the renderer's own history for this view (temporal anti-aliasing).
	virtual class FSceneViewStateHistory& GetHistory_RenderThread() = 0;
};

class ENGINE_API FSceneViewStateReference
{
public:
	FSceneViewStateReference() = default;
	~FSceneViewStateReference();
	UE_NONCOPYABLE(FSceneViewStateReference)

	// Game thread: makes the state (replacing one held before).
	void Allocate(ERHIFeatureLevel::Type FeatureLevel);
	// Game thread: releases the state; the render thread deletes it after the commands queued before.
	void Destroy();
	FSceneViewStateInterface* GetReference() const { return Reference; }

private:
	FSceneViewStateInterface* Reference = nullptr;
};
