/*
 * Ties a component to the proxy that represents it in the scene. Creating render state builds the
 * proxy and registers it, destroying it takes the proxy out again, and moves are forwarded only
 * while render state exists. Settings that the proxy copies at construction mark the render state
 * dirty when they change.
 */
#include "Components/PrimitiveComponent.h"
#include "Engine/World.h"
#include "PrimitiveSceneProxy.h"
#include "SceneInterface.h"
#include "GameFramework/Actor.h"

#include <atomic>

namespace
{
// Atomic, so components constructed on different threads get different ids. Counting starts at 1.
std::atomic<uint32> GNextPrimitiveComponentId{1};
}

UPrimitiveComponent::UPrimitiveComponent() : ComponentId(GNextPrimitiveComponentId.fetch_add(1)) {}

void UPrimitiveComponent::SetRenderCustomDepth(bool bValue)
{
	if (bRenderCustomDepth == bValue) return;
	bRenderCustomDepth = bValue;
	MarkRenderStateDirty();
}

void UPrimitiveComponent::SetCustomDepthStencilValue(int32 Value)
{
	// Clamping comes before the comparison, so passing 300 when 255 is stored counts as no change.
	Value = FMath::Clamp(Value, 0, 255);
	if (CustomDepthStencilValue == Value) return;
	CustomDepthStencilValue = Value;
	MarkRenderStateDirty();
}

bool UPrimitiveComponent::ShouldRender() const
{
	const UWorld* World = GetWorld();
	// A component without a world is treated as being in a game, so bHiddenInGame applies to it.
	const bool bGameWorld = !World || World->IsGameWorld();
	return IsVisible() && !(bGameWorld && bHiddenInGame);
}

void UPrimitiveComponent::CreateRenderState_Concurrent(void* Context)
{
	Super::CreateRenderState_Concurrent(Context);
	UWorld* World = GetWorld();
	if (!World || !World->Scene) return;
	SceneProxy = CreateSceneProxy();
	if (SceneProxy) World->Scene->AddPrimitive(this);
}

void UPrimitiveComponent::DestroyRenderState_Concurrent()
{
	if (SceneProxy)
	{
		UWorld* World = GetWorld();
		// Without a scene to take the proxy out of, it is deleted here. The pointer is cleared
		// only afterwards, as RemovePrimitive receives the component.
		if (World && World->Scene) World->Scene->RemovePrimitive(this);
		else delete SceneProxy;
		SceneProxy = nullptr;
	}
	Super::DestroyRenderState_Concurrent();
}

void UPrimitiveComponent::SendRenderTransform_Concurrent()
{
	UWorld* World = GetWorld();
	if (SceneProxy && World && World->Scene) World->Scene->UpdatePrimitiveTransform(this);
}

void UPrimitiveComponent::OnUpdateTransform()
{
	if (IsRenderStateCreated()) SendRenderTransform_Concurrent();
}

FPrimitiveSceneProxy::FPrimitiveSceneProxy(const UPrimitiveComponent* InComponent, FName ResourceName)
{
	// With no component the members keep their defaults.
	if (!InComponent) return;
	PrimitiveComponentId = InComponent->ComponentId;
	const AActor* Owner = InComponent->GetOwner();
	OwnerName = Owner ? Owner->GetFName() : InComponent->GetFName();
	bRenderCustomDepth = InComponent->bRenderCustomDepth;
	CustomDepthStencilValue = InComponent->CustomDepthStencilValue;
	// Visibility is captured once, so a later change needs a new proxy or a separate update.
	bShown = InComponent->ShouldRender();
	LocalToWorld = InComponent->GetComponentTransform().ToMatrixWithScale();
	Bounds = InComponent->Bounds;
}
