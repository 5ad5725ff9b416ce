// FTickableGameObject: a native object ticked once per engine frame on the game thread, after the world.
#pragma once

#include "CoreMinimal.h"

enum ETickableTickType { Conditional, Always, Never };

class ENGINE_API FTickableGameObject
{
public:
	FTickableGameObject();
	virtual ~FTickableGameObject();
	FTickableGameObject(const FTickableGameObject&) = delete;
	FTickableGameObject& operator=(const FTickableGameObject&) = delete;

	virtual void Tick(float DeltaTime) = 0;
	virtual bool IsTickable() const { return true; }
	virtual ETickableTickType GetTickableTickType() const { return ETickableTickType::Conditional; }
	virtual bool IsTickableWhenPaused() const { return false; }
	virtual bool IsTickableInEditor() const { return false; }
	virtual TStatId GetStatId() const = 0;

	// Ticks every registered object that wants a tick; objects made or destroyed meanwhile are handled.
	static void TickObjects(float DeltaTime);
	static int32 NumTickableObjects();
};
