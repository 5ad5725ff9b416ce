// UPrimitiveComponent: a scene component that the renderer can draw. When it is registered in a world that has a
// scene, it makes its scene proxy (CreateSceneProxy) and adds it to the scene; moves send the new transform to
// the proxy, and changes the proxy cannot follow (visibility, custom depth, mesh, materials) recreate it. A
// component that makes no proxy (the base class, a collision shape hidden in game) has none: SceneProxy is null.
// Game thread only, except the proxy, which belongs to the render thread once it is in the scene.
#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "Engine/EngineTypes.h"
#include "PrimitiveComponentId.h"
#include "PrimitiveComponent.generated.h"

class FPrimitiveSceneProxy;
class UMaterialInterface;

UCLASS(Abstract, BlueprintType)
class ENGINE_API UPrimitiveComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	UPrimitiveComponent();

	// The proxy in the world's scene; null while the component has none. Read on the game thread; the proxy's
	// render data belongs to the render thread.
	FPrimitiveSceneProxy* SceneProxy = nullptr;

	// Unique among the components alive, fixed at construction.
	FPrimitiveComponentId ComponentId;
	FPrimitiveComponentId GetPrimitiveSceneId() const { return ComponentId; }

	// Drawn into the custom depth (and custom stencil) buffer.
	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	bool bRenderCustomDepth = false;

	// The value written into the custom stencil buffer (0..255) where the component renders custom depth.
	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	int32 CustomDepthStencilValue = 0;

	UFUNCTION(BlueprintCallable)
	void SetRenderCustomDepth(bool bValue);
	UFUNCTION(BlueprintCallable)
	void SetCustomDepthStencilValue(int32 Value);

	// Collision: the stand-in simulates none, but bounding boxes can leave out components without collision.
	void SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	bool IsCollisionEnabled() const { return CollisionEnabled != ECollisionEnabled::NoCollision; }

	// Materials by element index; the base class has none.
	virtual int32 GetNumMaterials() const { return 0; }
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const { return nullptr; }
	virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {}

	// Whether the component draws in a game view: visible and not hidden in game.
	bool ShouldRender() const;

	// Makes the proxy that draws this component (game thread); the base class draws nothing.
	virtual FPrimitiveSceneProxy* CreateSceneProxy() { return nullptr; }

protected:
	void CreateRenderState_Concurrent(void* Context) override;
	void DestroyRenderState_Concurrent() override;
	void SendRenderTransform_Concurrent() override;
	void OnUpdateTransform() override;

	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
};
