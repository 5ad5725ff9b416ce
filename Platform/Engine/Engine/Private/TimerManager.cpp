/*
 * Runs delegates after a delay, repeatedly or on the next tick. Setting a timer stores it under a
 * fresh id, and Tick advances the clock, collects the ids that are due and then runs them one by
 * one. Callbacks may set or clear timers, so Tick looks each id up again.
 */
#include "TimerManager.h"

uint64 FTimerManager::AddTimer(FTimer&& Timer)
{
	Timer.Handle.Handle = NextHandle++;
	Timer.SetAtTick = TickCount;
	const uint64 Id = Timer.Handle.Handle;
	Timers.Add(MoveTemp(Timer));
	return Id;
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float Rate, bool bLoop, float FirstDelay)
{
	// The old timer goes before the checks, so a Rate of zero or less, or an unbound delegate,
	// simply clears the handle.
	ClearTimer(InOutHandle);
	if (Rate <= 0.f || !Delegate.IsBound()) return;
	FTimer Timer;
	Timer.Delegate = Delegate;
	Timer.Rate = Rate;
	Timer.bLoop = bLoop;
	// A negative FirstDelay means one full Rate: at time 10 with Rate 2, -1 expires at 12 and 0.5
	// at 10.5.
	Timer.ExpireTime = InternalTime + (FirstDelay >= 0.f ? FirstDelay : Rate);
	InOutHandle.Handle = AddTimer(MoveTemp(Timer));
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, TFunction<void()> Callback, float Rate, bool bLoop, float FirstDelay)
{
	SetTimer(InOutHandle, FTimerDelegate::CreateLambda(MoveTemp(Callback)), Rate, bLoop, FirstDelay);
}

FTimerHandle FTimerManager::SetTimerForNextTick(const FTimerDelegate& Delegate)
{
	FTimerHandle Handle;
	if (!Delegate.IsBound()) return Handle;
	FTimer Timer;
	Timer.Delegate = Delegate;
	Timer.bNextTick = true;
	Handle.Handle = AddTimer(MoveTemp(Timer));
	return Handle;
}

FTimerHandle FTimerManager::SetTimerForNextTick(TFunction<void()> Callback)
{
	return SetTimerForNextTick(FTimerDelegate::CreateLambda(MoveTemp(Callback)));
}

void FTimerManager::ClearTimer(FTimerHandle& InHandle)
{
	if (!InHandle.IsValid()) return;
	const uint64 Id = InHandle.Handle;
	Timers.RemoveAll([Id](const FTimer& T) { return T.Handle.Handle == Id; });
	InHandle.Invalidate();
}

void FTimerManager::ClearAllTimersForObject(const void* Object)
{
	// Handles kept by callers are not reset; they just stop matching a timer.
	Timers.RemoveAll([Object](const FTimer& T) { return T.Delegate.GetBoundObject() == Object; });
}

bool FTimerManager::IsTimerActive(FTimerHandle InHandle) const
{
	return InHandle.IsValid() && Timers.ContainsByPredicate([&](const FTimer& T) { return T.Handle == InHandle; });
}

float FTimerManager::GetTimerRemaining(FTimerHandle InHandle) const
{
	const FTimer* Timer = Timers.FindByPredicate([&](const FTimer& T) { return T.Handle == InHandle; });
	return Timer ? float(Timer->ExpireTime - InternalTime) : -1.f;
}

void FTimerManager::Tick(float DeltaTime)
{
	++TickCount;
	InternalTime += DeltaTime;
	// Timers set while this tick runs wait for the next one: only those present now are due.
	TArray<uint64> Due;
	for (const FTimer& Timer : Timers)
	{
		// TickCount has already gone up, so a next-tick timer set at count 5 is due when the count
		// is 6.
		const bool bDue = Timer.bNextTick ? Timer.SetAtTick < TickCount : Timer.ExpireTime <= InternalTime;
		if (bDue) Due.Add(Timer.Handle.Handle);
	}
	for (uint64 Id : Due)
	{
		const int32 Index = Timers.IndexOfByPredicate([Id](const FTimer& T) { return T.Handle.Handle == Id; });
		if (Index == INDEX_NONE) continue; // cleared by an earlier callback
		// Copied because the entry may be removed below, and the callback may change the array.
		FTimerDelegate Delegate = Timers[Index].Delegate;
		if (Timers[Index].bLoop)
		{
			FTimer& Timer = Timers[Index];
			// Skips missed periods, so a late timer fires once: with Rate 1, expiry 1 and time 3.5
			// it moves to 4. The loop ends only because SetTimer refuses rates that are not
			// positive.
			do { Timer.ExpireTime += Timer.Rate; } while (Timer.ExpireTime <= InternalTime);
		}
		else
		{
			Timers.RemoveAt(Index);
		}
		Delegate.ExecuteIfBound();
	}
}
