/*
 * Mirrors scene components into lists of render proxies that the render thread works on. Each add,
 * remove or update call reads the component on the calling thread, copies what it needs and
 * enqueues a command. Outside the destructor, the proxy lists are touched only inside those
 * commands. Commands run in the order they were queued, so a proxy has to be added before it is
 * updated or removed, and Release has to be the last call made on a scene.
 */
#include "SceneInterface.h"
#include "Components/LightComponentBase.h"
#include "Components/PrimitiveComponent.h"
#include "LightSceneProxy.h"
#include "PrimitiveSceneProxy.h"
#include "RenderingThread.h"

FSceneInterface::FSceneInterface(UWorld* InWorld, ERHIFeatureLevel::Type InFeatureLevel) : World(InWorld), FeatureLevel(InFeatureLevel) {}

FSceneInterface::~FSceneInterface()
{
	// Proxies still listed at this point belong to the scene; removed ones were already deleted by
	// their own command.
	for (FPrimitiveSceneProxy* Proxy : Primitives) delete Proxy;
	for (FLightSceneProxy* Proxy : Lights) delete Proxy;
}

void FSceneInterface::AddPrimitive(UPrimitiveComponent* Primitive)
{
	FPrimitiveSceneProxy* Proxy = Primitive ? Primitive->SceneProxy : nullptr;
	if (!Proxy) return;
	// The count changes at once on the calling thread, so it can differ from the size of
	// Primitives until the queued command has run.
	++NumPrimitivesGameThread;
	// Taken by value now, because the component may move or go away before the command runs.
	const FMatrix LocalToWorld = Primitive->GetComponentTransform().ToMatrixWithScale();
	const FBoxSphereBounds Bounds = Primitive->Bounds;
	ENQUEUE_RENDER_COMMAND(AddPrimitiveCommand)([this, Proxy, LocalToWorld, Bounds](FRHICommandListImmediate&) {
		// The transform is set before the proxy joins the list, so nothing that walks the list
		// meets it without one.
		Proxy->SetTransform_RenderThread(LocalToWorld, Bounds);
		Primitives.Add(Proxy);
	});
}

void FSceneInterface::RemovePrimitive(UPrimitiveComponent* Primitive)
{
	FPrimitiveSceneProxy* Proxy = Primitive ? Primitive->SceneProxy : nullptr;
	if (!Proxy) return;
	--NumPrimitivesGameThread;
	ENQUEUE_RENDER_COMMAND(RemovePrimitiveCommand)([this, Proxy](FRHICommandListImmediate&) {
		Primitives.Remove(Proxy);
		// Deleting here, not on the calling thread, lets transform updates queued earlier finish
		// with the pointer first.
		delete Proxy;
	});
}

void FSceneInterface::UpdatePrimitiveTransform(UPrimitiveComponent* Primitive)
{
	FPrimitiveSceneProxy* Proxy = Primitive ? Primitive->SceneProxy : nullptr;
	if (!Proxy) return;
	const FMatrix LocalToWorld = Primitive->GetComponentTransform().ToMatrixWithScale();
	const FBoxSphereBounds Bounds = Primitive->Bounds;
	ENQUEUE_RENDER_COMMAND(UpdateTransformCommand)([Proxy, LocalToWorld, Bounds](FRHICommandListImmediate&) {
		Proxy->SetTransform_RenderThread(LocalToWorld, Bounds);
	});
}

void FSceneInterface::AddLight(ULightComponentBase* Light)
{
	FLightSceneProxy* Proxy = Light ? Light->SceneProxy : nullptr;
	if (!Proxy) return;
	ENQUEUE_RENDER_COMMAND(AddLightCommand)([this, Proxy](FRHICommandListImmediate&) { Lights.Add(Proxy); });
}

void FSceneInterface::RemoveLight(ULightComponentBase* Light)
{
	FLightSceneProxy* Proxy = Light ? Light->SceneProxy : nullptr;
	if (!Proxy) return;
	ENQUEUE_RENDER_COMMAND(RemoveLightCommand)([this, Proxy](FRHICommandListImmediate&) {
		Lights.Remove(Proxy);
		delete Proxy;
	});
}

void FSceneInterface::UpdateLightTransform(ULightComponentBase* Light)
{
	FLightSceneProxy* Proxy = Light ? Light->SceneProxy : nullptr;
	if (!Proxy) return;
	const FVector Position = Light->GetComponentLocation();
	const FVector Direction = Light->GetForwardVector();
	ENQUEUE_RENDER_COMMAND(UpdateLightCommand)([Proxy, Position, Direction](FRHICommandListImmediate&) {
		Proxy->Position = Position;
		Proxy->Direction = Direction;
	});
}

void FSceneInterface::Release()
{
	// Commands queued earlier captured this, so the scene is destroyed behind them in the same
	// queue. Callers must not use the scene after Release.
	ENQUEUE_RENDER_COMMAND(ReleaseSceneCommand)([this](FRHICommandListImmediate&) { delete this; });
}
