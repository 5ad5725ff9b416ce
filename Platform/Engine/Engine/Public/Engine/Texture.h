// UTexture: an object with a render resource. The game thread owns the resource pointer; the render thread sees
// its own copy, set by a render command, so both sides agree on which resource belongs to which frame.
#pragma once

#include "CoreMinimal.h"
#include "RenderingThread.h"
#include "UObject/Object.h"
#include "Texture.generated.h"

class FTextureResource;

UCLASS(abstract)
class ENGINE_API UTexture : public UObject
{
	GENERATED_BODY()

public:
	// Whether the texture holds display colour.
	UPROPERTY()
	bool SRGB = true;

	// Game thread: the current resource, null before the first UpdateResource.
	FTextureResource* GetResource() const { return PrivateResource; }
	// Render thread: the resource as the render thread knows it.
	FTextureResource* GetResourceRenderThread() const { return PrivateResourceRenderThread; }

	// Game thread: replaces the resource with a new one and enqueues its initialisation.
	virtual void UpdateResource();
	// Game thread: enqueues the release and deletion of the resource.
	void ReleaseResource();

	void BeginDestroy() override;
	void FinishDestroy() override;

protected:
	virtual FTextureResource* CreateResource() { return nullptr; }

private:
	FTextureResource* PrivateResource = nullptr;
	FTextureResource* PrivateResourceRenderThread = nullptr;
	FRenderCommandFence ReleaseFence;
};
