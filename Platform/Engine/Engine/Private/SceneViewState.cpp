/*
 * Implements the state a view keeps between frames, and the reference that owns it. The concrete
 * class is private to this unit, so other code reaches it through the interface that
 * FSceneViewStateReference allocates. The Lumen records and flag are guarded by a mutex, and
 * destruction is handed to the render thread.
 */
#include "SceneTypes.h"
#include "SceneViewStateHistory.h"
#include "RenderingThread.h"

#include <atomic>
#include <mutex>

namespace
{
class FSceneViewState final : public FSceneViewStateInterface
{
public:
	explicit FSceneViewState(ERHIFeatureLevel::Type InFeatureLevel) : FeatureLevel(InFeatureLevel) {}

	void AddLumenSceneData(FSceneInterface* InScene, float InSurfaceCacheResolution) override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// The records only accumulate: removal clears the flag but keeps them.
		Calls.Add({InScene, InSurfaceCacheResolution});
		bHasLumen = true;
	}
	void RemoveLumenSceneData(FSceneInterface* InScene) override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bHasLumen = false;
	}
	bool HasLumenSceneData() const override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return bHasLumen;
	}
	TArray<FLumenSceneDataRecord> GetLumenSceneDataCalls() const override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// Returns a copy made while the lock is held, so the caller can walk it freely.
		return Calls;
	}
	int32 GetFrameIndex() const override { return History.FrameIndex.load(); }
	ERHIFeatureLevel::Type GetFeatureLevel() const override { return FeatureLevel; }
	FSceneViewStateHistory& GetHistory_RenderThread() override { return History; }

private:
	ERHIFeatureLevel::Type FeatureLevel;
	mutable std::mutex Mutex;
	TArray<FLumenSceneDataRecord> Calls;
	bool bHasLumen = false;
	FSceneViewStateHistory History;
};
} // namespace

FSceneViewStateReference::~FSceneViewStateReference()
{
	Destroy();
}

void FSceneViewStateReference::Allocate(ERHIFeatureLevel::Type FeatureLevel)
{
	// Releases any earlier state first, so allocating twice does not leak.
	Destroy();
	Reference = new FSceneViewState(FeatureLevel);
}

void FSceneViewStateReference::Destroy()
{
	if (!Reference) return;
	FSceneViewStateInterface* State = Reference;
	// Cleared before queuing, so a second Destroy does nothing. The state itself must outlive
	// commands queued earlier that may still use it.
	Reference = nullptr;
	ENQUEUE_RENDER_COMMAND(DeleteSceneViewState)([State]() { delete State; });
}
