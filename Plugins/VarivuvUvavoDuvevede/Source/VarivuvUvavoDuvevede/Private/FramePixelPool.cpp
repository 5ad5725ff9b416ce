/*
 * Recycles pixel memory between threads through one shared, locked list: Acquire moves an array
 * out to its new owner and Release moves it back in.
 */
#include "FramePixelPool.h"

#include "Misc/ScopeLock.h"

FFramePixelPool& FFramePixelPool::Get()
{
	static FFramePixelPool Pool;
	return Pool;
}

TArray<uint8> FFramePixelPool::Acquire(int32 Bytes)
{
	TArray<uint8> Pixels;
	{
		FScopeLock ScopeLock(&Lock);
		int32 Best = INDEX_NONE;
		for (int32 Index = 0; Index < Kept.Num(); ++Index)
		{
			// Capacity is compared, not element count, and the tightest fit wins, so a small
			// request leaves the largest arrays for large frames.
			if (Kept[Index].Max() >= Bytes && (Best == INDEX_NONE || Kept[Index].Max() < Kept[Best].Max())) Best = Index;
		}
		if (Best != INDEX_NONE)
		{
			Pixels = MoveTemp(Kept[Best]);
			Kept.RemoveAt(Best);
		}
	}
	Pixels.SetNumUninitialized(FMath::Max(Bytes, 0));
	return Pixels;
}

void FFramePixelPool::Release(TArray<uint8>&& Pixels)
{
	if (Pixels.Max() == 0) return;
	TArray<uint8> Dropped;
	{
		FScopeLock ScopeLock(&Lock);
		if (Kept.Num() >= MaxKept)
		{
			Dropped = MoveTemp(Kept[0]);
			Kept.RemoveAt(0);
		}
		Kept.Add(MoveTemp(Pixels));
	}
	// Dropped is freed here, outside the lock.
}

void FFramePixelPool::Empty()
{
	// Declared outside the locked scope, so the memory is freed after the lock is released.
	TArray<TArray<uint8>> Freed;
	{
		FScopeLock ScopeLock(&Lock);
		Swap(Freed, Kept);
	}
}

int32 FFramePixelPool::NumKept() const
{
	FScopeLock ScopeLock(&Lock);
	return Kept.Num();
}
