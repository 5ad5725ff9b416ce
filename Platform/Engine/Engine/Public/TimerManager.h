// FTimerManager: the world's timers, run on the game thread as the world ticks.
#pragma once

#include "CoreMinimal.h"

DECLARE_DELEGATE(FTimerDelegate);

struct FTimerHandle
{
	uint64 Handle = 0;
	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }
	bool operator==(const FTimerHandle& O) const { return Handle == O.Handle; }
	bool operator!=(const FTimerHandle& O) const { return Handle != O.Handle; }
};

class ENGINE_API FTimerManager
{
public:
	// Rate seconds from now (FirstDelay when given), again every Rate seconds when bLoop.
	void SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float Rate, bool bLoop, float FirstDelay = -1.f);
	void SetTimer(FTimerHandle& InOutHandle, TFunction<void()> Callback, float Rate, bool bLoop, float FirstDelay = -1.f);
	// Runs once at the next tick of the world (never during the tick in which it was set). A delegate bound to
	// an object is skipped when the object is gone by then.
	FTimerHandle SetTimerForNextTick(const FTimerDelegate& Delegate);
	FTimerHandle SetTimerForNextTick(TFunction<void()> Callback);
	void ClearTimer(FTimerHandle& InHandle);
	void ClearAllTimersForObject(const void* Object);
	bool IsTimerActive(FTimerHandle InHandle) const;
	bool TimerExists(FTimerHandle InHandle) const { return IsTimerActive(InHandle); }
	float GetTimerRemaining(FTimerHandle InHandle) const;
	int32 NumTimers() const { return Timers.Num(); }

	// Game thread, once per world tick.
	void Tick(float DeltaTime);

private:
	struct FTimer
	{
		FTimerHandle Handle;
		FTimerDelegate Delegate;
		double ExpireTime = 0;
		float Rate = 0;
		bool bLoop = false;
		bool bNextTick = false;
		uint64 SetAtTick = 0;
	};
	uint64 AddTimer(FTimer&& Timer);
	TArray<FTimer> Timers;
	double InternalTime = 0;
	uint64 TickCount = 0;
	uint64 NextHandle = 1;
};
