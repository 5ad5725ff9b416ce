/*
 * Keeps a process-wide list of tickable objects, which join in their constructor and leave in
 * their destructor. TickObjects walks a copy of that list, so a Tick may create or destroy other
 * tickables. The mutex guards the list only and is not held during Tick.
 */
#include "Tickable.h"

#include <mutex>

namespace
{
std::recursive_mutex GTickablesMutex;
TArray<FTickableGameObject*>& Tickables()
{
	static TArray<FTickableGameObject*> Objects;
	return Objects;
}
} // namespace

FTickableGameObject::FTickableGameObject()
{
	std::lock_guard<std::recursive_mutex> Lock(GTickablesMutex);
	Tickables().Add(this);
}

FTickableGameObject::~FTickableGameObject()
{
	std::lock_guard<std::recursive_mutex> Lock(GTickablesMutex);
	Tickables().RemoveSingle(this);
}

void FTickableGameObject::TickObjects(float DeltaTime)
{
	TArray<FTickableGameObject*> Snapshot;
	{
		std::lock_guard<std::recursive_mutex> Lock(GTickablesMutex);
		Snapshot = Tickables();
	}
	for (FTickableGameObject* Object : Snapshot)
	{
		{
			// An earlier Tick may have destroyed this object; objects created during the pass are
			// not in Snapshot and wait for the next one.
			std::lock_guard<std::recursive_mutex> Lock(GTickablesMutex);
			if (!Tickables().Contains(Object)) continue;
		}
		const ETickableTickType Type = Object->GetTickableTickType();
		if (Type == ETickableTickType::Never) continue;
		if (Type == ETickableTickType::Conditional && !Object->IsTickable()) continue;
		Object->Tick(DeltaTime);
	}
}

int32 FTickableGameObject::NumTickableObjects()
{
	std::lock_guard<std::recursive_mutex> Lock(GTickablesMutex);
	return Tickables().Num();
}
