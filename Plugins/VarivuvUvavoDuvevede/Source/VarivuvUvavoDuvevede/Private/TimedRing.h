// TTimedRing: the encoder's bounded ring of frames or packets, with a window on the span of their timestamps.
// One producer (the pump thread) pushes without a lock. Entries leave the ring in three ways: the consumer
// takes them (the encoder thread, or a ring write-out on the game thread), and the window trim drops the oldest
// on the producer side. Those removals are serialised by one lock, so that every entry leaves exactly once.
#pragma once

#include "CoreMinimal.h"
#include "CapturedVideoFrame.h"
#include "Containers/CircularQueue.h"
#include "FramePixelPool.h"
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "Templates/UniquePtr.h"

#include <type_traits>

template <typename T>
class TTimedRing
{
public:
	// Slots for this many entries per second of the largest window, so that a 60 fps recording fits with room.
	static constexpr float EntriesPerSecond = 90.f;

	// The capacity is fixed here, from the largest window the settings allow; all slots are allocated at once.
	explicit TTimedRing(float InMaxSeconds)
		: MaxSeconds(InMaxSeconds)
		, Queue(MakeUnique<TCircularQueue<T>>(CapacityFor(InMaxSeconds)))
	{
	}

	// The most slots a ring allocates, whatever the setting: 2^18, about 48 minutes at 90 entries a second.
	// Beyond it a large setting would allocate gigabytes of slots at every start.
	static constexpr uint32 MaxSlots = 1u << 18;

	// The queue's requested capacity: a product of 0 or 1 gives one slot that holds nothing, and so does a
	// negative one or NaN; a larger one is bounded by MaxSlots.
	static uint32 CapacityFor(float InMaxSeconds)
	{
		const float Product = InMaxSeconds * EntriesPerSecond;
		if (!(Product >= 0.f))
		{
			return 0;
		}
		return Product >= float(MaxSlots) ? MaxSlots : uint32(Product);
	}

	// Game thread, before the recording starts. A window of 0 or below means no window: a trim on every push
	// would discard entries the consumer has not taken yet.
	void SetWindow(float LastSecondsToRecord)
	{
		WindowSeconds = LastSecondsToRecord > 0.f ? FMath::Min(MaxSeconds, LastSecondsToRecord) : MAX_flt;
	}

	// Producer only. Pushing a video frame moves its pixels into the ring; a full ring leaves the item untouched.
	void Push(const T& Item)
	{
		const int64 Timestamp = Item.Timestamp;
		if (FirstTimestamp == -1)
		{
			FirstTimestamp = Timestamp;
		}
		const float Span = float(double(Timestamp - FirstTimestamp) * 1e-7);
		if (Span > WindowSeconds)
		{
			// One entry per push: the ring follows the window while items arrive at a steady rate.
			FScopeLock Lock(&RemovalLock);
			T Dropped;
			if (Queue->Dequeue(Dropped)) Recycle(Dropped);
			const T* Oldest = Queue->Peek();
			FirstTimestamp = Oldest ? Oldest->Timestamp : Timestamp;
		}
		Queue->Enqueue(Item);
	}

	// Any consumer. Moves the oldest entry out; false when the ring is empty.
	bool Pop(T& OutItem)
	{
		FScopeLock Lock(&RemovalLock);
		return Queue->Dequeue(OutItem);
	}

	// Any consumer. Calls Read with the oldest entry, which stays in the ring; false when the ring is empty.
	template <typename FReader>
	bool ReadOldest(FReader&& Read)
	{
		FScopeLock Lock(&RemovalLock);
		const T* Oldest = Queue->Peek();
		if (!Oldest) return false;
		Read(*Oldest);
		return true;
	}

	bool IsEmpty() const { return Queue->IsEmpty(); }
	uint32 Num() const { return Queue->Count(); }
	// The most entries the ring holds at once.
	uint32 Capacity() const { return Queue->Capacity(); }
	float GetMaxSeconds() const { return MaxSeconds; }
	float GetWindowSeconds() const { return WindowSeconds; }

private:
	// A frame's pixels serve the next capture; other entries are freed as they are.
	static void Recycle(T& Entry)
	{
		if constexpr (std::is_same_v<T, FCapturedVideoFrame>) FFramePixelPool::Get().Release(MoveTemp(Entry.Pixels));
	}

	const float MaxSeconds;
	// Written before the recording starts; read by the producer.
	float WindowSeconds = MAX_flt;
	TUniquePtr<TCircularQueue<T>> Queue;
	// Producer only: the oldest entry's timestamp as the trim tracks it, -1 until the first push.
	int64 FirstTimestamp = -1;
	FCriticalSection RemovalLock;
};
