// FEvent: a synchronisation event, auto-reset (one waiter released per trigger) or manual-reset.
#pragma once

#include "CoreTypes.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

#define MAX_uint32 0xffffffffu
#define MAX_int32 0x7fffffff
#define MAX_int64 0x7fffffffffffffffll
#define MAX_uint8 0xffu
#define MAX_flt 3.402823466e+38F

class CORE_API FEvent
{
public:
	explicit FEvent(bool bInManualReset = false) : bManualReset(bInManualReset) {}
	virtual ~FEvent() = default;
	bool IsManualReset() const { return bManualReset; }
	void Trigger();
	void Reset();
	// Waits at most WaitTime milliseconds (MAX_uint32: forever). True when the event was triggered.
	bool Wait(uint32 WaitTime = MAX_uint32, bool bIgnoreThreadIdleStats = false);
	bool Wait(std::chrono::milliseconds Time) { return Wait(uint32(Time.count())); }
private:
	const bool bManualReset;
	bool bTriggered = false;
	std::mutex Mutex;
	std::condition_variable Condition;
};

class FEventRef
{
public:
	explicit FEventRef(bool bManualReset = false);
	~FEventRef();
	FEvent* operator->() const { return Event; }
	FEvent* Get() const { return Event; }
	UE_NONCOPYABLE(FEventRef)
private:
	FEvent* Event;
};
