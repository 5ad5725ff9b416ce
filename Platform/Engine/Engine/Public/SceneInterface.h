// FSceneInterface: a world's scene: the primitives and lights the renderer draws. The game thread adds, moves and
// removes them through render commands; the render thread owns the lists and the proxies in them.
#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

class UWorld;
class UPrimitiveComponent;
class ULightComponentBase;
class FPrimitiveSceneProxy;
class FLightSceneProxy;

class ENGINE_API FSceneInterface
{
public:
	explicit FSceneInterface(UWorld* InWorld, ERHIFeatureLevel::Type InFeatureLevel = ERHIFeatureLevel::SM5);
	virtual ~FSceneInterface();
	UE_NONCOPYABLE(FSceneInterface)

	// Game thread: hand the component's proxy to the scene / take it out (the render thread deletes it).
	virtual void AddPrimitive(UPrimitiveComponent* Primitive);
	virtual void RemovePrimitive(UPrimitiveComponent* Primitive);
	virtual void UpdatePrimitiveTransform(UPrimitiveComponent* Primitive);
	virtual void AddLight(ULightComponentBase* Light);
	virtual void RemoveLight(ULightComponentBase* Light);
	virtual void UpdateLightTransform(ULightComponentBase* Light);

	UWorld* GetWorld() const { return World; }
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }
	// Game thread: releases the scene (the render thread deletes it after the commands before).
	virtual void Release();

	// Render thread: what is in the scene now.
	const TArray<FPrimitiveSceneProxy*>& GetPrimitives_RenderThread() const { return Primitives; }
	const TArray<FLightSceneProxy*>& GetLights_RenderThread() const { return Lights; }
	// Game thread: how many primitives have been added and not removed.
	int32 GetNumPrimitives_GameThread() const { return NumPrimitivesGameThread; }

private:
	UWorld* World = nullptr;
	ERHIFeatureLevel::Type FeatureLevel;
	TArray<FPrimitiveSceneProxy*> Primitives;
	TArray<FLightSceneProxy*> Lights;
	int32 NumPrimitivesGameThread = 0;
};
