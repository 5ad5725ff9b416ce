// TQueue: an unbounded lock-free-style queue. Single-producer mode allows one thread to enqueue while
// another dequeues; multi-producer mode allows any number of enqueuing threads.
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <mutex>

// Only Mpsc changes how Push works; Spsc and SingleThreaded share the same branch.
enum class EQueueMode { Spsc, Mpsc, SingleThreaded };

// Tail points at a spent placeholder node, so the first waiting item is in Tail->Next and an empty
// queue still owns one node.
template <typename T, EQueueMode Mode = EQueueMode::Spsc>
class TQueue
{
	struct FNode
	{
		std::atomic<FNode*> Next{nullptr};
		T Item{};
	};

public:
	TQueue() { Head = Tail = new FNode(); }
	~TQueue()
	{
		while (Tail)
		{
			FNode* Node = Tail;
			Tail = Node->Next.load(std::memory_order_relaxed);
			delete Node;
		}
	}
	UE_NONCOPYABLE(TQueue)

	bool Enqueue(const T& Item) { return Push(new FNode{nullptr, Item}); }
	bool Enqueue(T&& Item)
	{
		FNode* Node = new FNode();
		Node->Item = MoveTemp(Item);
		return Push(Node);
	}

	// Consumer thread only.
	bool Dequeue(T& OutItem)
	{
		// The acquire load pairs with the release store in Push, so a node seen here has its Item
		// fully written.
		FNode* Popped = Tail->Next.load(std::memory_order_acquire);
		if (!Popped)
		{
			return false;
		}
		OutItem = MoveTemp(Popped->Item);
		FNode* OldTail = Tail;
		Tail = Popped;
		// The popped node becomes the new placeholder; resetting its Item lets go of leftover
		// resources now, not at the next Dequeue.
		Tail->Item = T();
		delete OldTail;
		return true;
	}
	bool Pop()
	{
		T Dummy;
		return Dequeue(Dummy);
	}
	void Empty()
	{
		T Dummy;
		while (Dequeue(Dummy)) {}
	}
	bool IsEmpty() const { return Tail->Next.load(std::memory_order_acquire) == nullptr; }
	bool Peek(T& OutItem) const
	{
		FNode* Next = Tail->Next.load(std::memory_order_acquire);
		if (!Next) return false;
		OutItem = Next->Item;
		return true;
	}
	T* Peek()
	{
		FNode* Next = Tail->Next.load(std::memory_order_acquire);
		return Next ? &Next->Item : nullptr;
	}

private:
	bool Push(FNode* Node)
	{
		if constexpr (Mode == EQueueMode::Mpsc)
		{
			// The exchange gives each producer its own predecessor to link. Until that link is
			// stored, the consumer sees the queue end at OldHead, even if later nodes are already
			// attached.
			FNode* OldHead = Head.exchange(Node, std::memory_order_acq_rel);
			OldHead->Next.store(Node, std::memory_order_release);
		}
		else
		{
			FNode* OldHead = Head.load(std::memory_order_relaxed);
			Head.store(Node, std::memory_order_relaxed);
			OldHead->Next.store(Node, std::memory_order_release);
		}
		return true;
	}

	std::atomic<FNode*> Head;
	FNode* Tail;
};
