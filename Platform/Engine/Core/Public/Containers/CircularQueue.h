// TCircularQueue: a bounded single-producer single-consumer ring. A capacity of N holds N - 1 elements:
// one slot always stays free to tell a full ring from an empty one.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/UnrealMathUtility.h"

#include <atomic>

template <typename T>
class TCircularQueue
{
public:
	// The capacity is rounded up to a power of two.
	explicit TCircularQueue(uint32 CapacityPlusOne)
		: IndexMask(FMath::RoundUpToPowerOfTwo(CapacityPlusOne) - 1)
	{
		Elements.SetNum(int32(IndexMask + 1));
	}

	uint32 Capacity() const { return IndexMask; }
	uint32 Count() const
	{
		return (Head.load(std::memory_order_acquire) - Tail.load(std::memory_order_acquire)) & IndexMask;
	}
	bool IsEmpty() const { return Head.load(std::memory_order_acquire) == Tail.load(std::memory_order_acquire); }
	bool IsFull() const
	{
		return ((Head.load(std::memory_order_acquire) + 1) & IndexMask) == Tail.load(std::memory_order_acquire);
	}

	// Producer only. Moves nothing out of the caller when the ring is full.
	bool Enqueue(const T& Element)
	{
		const uint32 CurrentHead = Head.load(std::memory_order_relaxed);
		const uint32 NextHead = (CurrentHead + 1) & IndexMask;
		if (NextHead == Tail.load(std::memory_order_acquire)) return false;
		Elements[int32(CurrentHead)] = Element;
		Head.store(NextHead, std::memory_order_release);
		return true;
	}
	bool Enqueue(T&& Element)
	{
		const uint32 CurrentHead = Head.load(std::memory_order_relaxed);
		const uint32 NextHead = (CurrentHead + 1) & IndexMask;
		if (NextHead == Tail.load(std::memory_order_acquire)) return false;
		Elements[int32(CurrentHead)] = MoveTemp(Element);
		Head.store(NextHead, std::memory_order_release);
		return true;
	}

	// Consumer only.
	bool Dequeue(T& OutElement)
	{
		const uint32 CurrentTail = Tail.load(std::memory_order_relaxed);
		if (CurrentTail == Head.load(std::memory_order_acquire)) return false;
		OutElement = MoveTemp(Elements[int32(CurrentTail)]);
		Tail.store((CurrentTail + 1) & IndexMask, std::memory_order_release);
		return true;
	}
	bool Dequeue()
	{
		const uint32 CurrentTail = Tail.load(std::memory_order_relaxed);
		if (CurrentTail == Head.load(std::memory_order_acquire)) return false;
		Elements[int32(CurrentTail)] = T();
		Tail.store((CurrentTail + 1) & IndexMask, std::memory_order_release);
		return true;
	}
	bool Peek(T& OutElement) const
	{
		const uint32 CurrentTail = Tail.load(std::memory_order_relaxed);
		if (CurrentTail == Head.load(std::memory_order_acquire)) return false;
		OutElement = Elements[int32(CurrentTail)];
		return true;
	}
	const T* Peek() const
	{
		const uint32 CurrentTail = Tail.load(std::memory_order_relaxed);
		if (CurrentTail == Head.load(std::memory_order_acquire)) return nullptr;
		return &Elements[int32(CurrentTail)];
	}
	// Not thread-safe: only while neither side is active.
	void Empty()
	{
		while (Dequeue()) {}
	}

private:
	const uint32 IndexMask;
	TArray<T> Elements;
	alignas(64) std::atomic<uint32> Head{0};
	alignas(64) std::atomic<uint32> Tail{0};
};
