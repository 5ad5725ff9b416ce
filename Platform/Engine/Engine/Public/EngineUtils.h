// TActorIterator: walks the live actors of a world (not marked as garbage, not being destroyed) that are of a
// class, in the world's order. The stand-in's world has one level, which is always active.
#pragma once

#include "CoreMinimal.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

enum class EActorIteratorFlags
{
	AllActors = 0,
	OnlyActiveLevels = 1 << 0,
	OnlySelectedActors = 1 << 1,
	SkipPendingKill = 1 << 2,
};
inline EActorIteratorFlags operator|(EActorIteratorFlags A, EActorIteratorFlags B) { return EActorIteratorFlags(int(A) | int(B)); }

template <typename ActorType>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* InWorld, UClass* InClass = ActorType::StaticClass(),
		EActorIteratorFlags InFlags = EActorIteratorFlags::OnlyActiveLevels | EActorIteratorFlags::SkipPendingKill)
		: Class(InClass)
	{
		if (InWorld)
		{
			for (AActor* Actor : InWorld->GetActors()) Snapshot.Add(Actor);
		}
		Advance();
	}

	explicit operator bool() const { return Index < Snapshot.Num(); }
	bool operator!() const { return !bool(*this); }
	ActorType* operator*() const { return static_cast<ActorType*>(Snapshot[Index]); }
	ActorType* operator->() const { return static_cast<ActorType*>(Snapshot[Index]); }
	TActorIterator& operator++() { ++Index; Advance(); return *this; }

private:
	void Advance()
	{
		while (Index < Snapshot.Num())
		{
			AActor* Actor = Snapshot[Index];
			if (IsValid(Actor) && !Actor->IsActorBeingDestroyed() && (!Class || Actor->IsA(Class))) return;
			++Index;
		}
	}

	UClass* Class = nullptr;
	TArray<AActor*> Snapshot;
	int32 Index = -1 + 1;
};

using FActorIterator = TActorIterator<AActor>;
