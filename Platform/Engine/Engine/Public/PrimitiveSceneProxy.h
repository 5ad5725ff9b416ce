// FPrimitiveSceneProxy: a primitive component as the renderer sees it. Made on the game thread by the component,
// then owned by the scene on the render thread, which updates its transform when the component moves and deletes
// it when the component leaves the scene. Its id and flags are fixed when it is made; a change of them makes a
// new proxy.
#pragma once

#include "CoreMinimal.h"
#include "PrimitiveComponentId.h"

class UPrimitiveComponent;
class FMaterialRenderProxy;
struct FStaticMeshRenderData;

class ENGINE_API FPrimitiveSceneProxy
{
public:
	explicit FPrimitiveSceneProxy(const UPrimitiveComponent* InComponent, FName ResourceName = NAME_None);
	virtual ~FPrimitiveSceneProxy() = default;
	UE_NONCOPYABLE(FPrimitiveSceneProxy)

	// Any thread.
	FPrimitiveComponentId GetPrimitiveComponentId() const { return PrimitiveComponentId; }
	FName GetOwnerName() const { return OwnerName; }
	bool ShouldRenderCustomDepth() const { return bRenderCustomDepth; }
	int32 GetCustomDepthStencilValue() const { return CustomDepthStencilValue; }
	// Visible and not hidden in game, as the component was when the proxy was made.
	bool IsShown() const { return bShown; }

	// Render thread.
	const FMatrix& GetLocalToWorld() const { return LocalToWorld; }
	const FBoxSphereBounds& GetBounds() const { return Bounds; }
	void SetTransform_RenderThread(const FMatrix& InLocalToWorld, const FBoxSphereBounds& InBounds)
	{
		LocalToWorld = InLocalToWorld;
		Bounds = InBounds;
	}

	// What the renderer draws: a triangle mesh and a material per section (null: nothing to draw).
	virtual const FStaticMeshRenderData* GetMeshData() const { return nullptr; }
	virtual const FMaterialRenderProxy* GetSectionMaterial(int32 SectionIndex) const { return nullptr; }

private:
	FPrimitiveComponentId PrimitiveComponentId;
	FName OwnerName;
	bool bRenderCustomDepth = false;
	int32 CustomDepthStencilValue = 0;
	bool bShown = true;
	FMatrix LocalToWorld;
	FBoxSphereBounds Bounds;
};
