/*
 * Pins down the behaviour callers rely on in the arrays, maps, queues and delegates. Most tests
 * run on one thread; the TQueue test adds a producer thread and polls from the test thread.
 */
#include "CoreMinimal.h"
#include "Containers/CircularQueue.h"
#include "Containers/Queue.h"

#include <gtest/gtest.h>

TEST(TArray, KeepsElementsThroughGrowthInsertAndRemove)
{
	TArray<FString> Names;
	for (int32 I = 0; I < 100; ++I) Names.Add(FString::FromInt(I));
	Names.Insert(TEXT("front"), 0);
	EXPECT_EQ(Names.Num(), 101);
	EXPECT_EQ(Names[0], FString(TEXT("front")));
	EXPECT_EQ(Names[100], FString(TEXT("99")));
	// Ten strings end in 0: "0", "10" and so on up to "90".
	EXPECT_EQ(Names.RemoveAll([](const FString& S) { return S.EndsWith(TEXT("0")); }), 10);
	EXPECT_EQ(Names.Find(FString(TEXT("11"))), 10); // "front", then 1..9
	// Adding an element of the array itself while it grows.
	TArray<FString> Self = {TEXT("a")};
	// The argument refers into the array's own storage, so it has to survive the reallocation that
	// Add may cause.
	for (int32 I = 0; I < 10; ++I) Self.Add(Self[0]);
	EXPECT_EQ(Self.Last(), FString(TEXT("a")));
}

TEST(TArray, UninitializedGrowthForPixelBuffers)
{
	TArray<uint8> Pixels;
	Pixels.SetNumUninitialized(1920 * 1080 * 4);
	EXPECT_EQ(Pixels.Num(), 1920 * 1080 * 4);
	TArray<uint8> Moved = MoveTemp(Pixels);
	EXPECT_EQ(Pixels.Num(), 0);
	EXPECT_EQ(Moved.Num(), 1920 * 1080 * 4);
}

TEST(TMap, IteratesInInsertionOrder)
{
	TMap<FString, int32> Map;
	Map.Add(TEXT("b"), 1);
	Map.Add(TEXT("a"), 2);
	Map.Add(TEXT("B"), 3); // the same key: FString keys ignore case
	TArray<FString> Keys;
	Map.GetKeys(Keys);
	ASSERT_EQ(Keys.Num(), 2);
	// Writing to an existing key keeps its place, so "b" still comes before "a".
	EXPECT_EQ(Keys[0], FString(TEXT("b")));
	EXPECT_EQ(Map[TEXT("b")], 3);
	EXPECT_EQ(Map.Remove(TEXT("a")), 1);
	EXPECT_EQ(Map.Find(TEXT("a")), nullptr);
}

TEST(TCircularQueue, HoldsCapacityMinusOneAndKeepsRefusedItems)
{
	// One of the four slots stays empty, which leaves room for three items.
	TCircularQueue<int32> Ring(4);
	EXPECT_EQ(Ring.Capacity(), 3u);
	EXPECT_TRUE(Ring.Enqueue(1));
	EXPECT_TRUE(Ring.Enqueue(2));
	EXPECT_TRUE(Ring.Enqueue(3));
	EXPECT_FALSE(Ring.Enqueue(4));
	int32 Out = 0;
	EXPECT_TRUE(Ring.Dequeue(Out));
	EXPECT_EQ(Out, 1);
	EXPECT_EQ(Ring.Count(), 2u);
	// 600 is rounded up to 1024 slots, less the empty one.
	TCircularQueue<int32> Rounded(600);
	EXPECT_EQ(Rounded.Capacity(), 1023u);
}

TEST(TQueue, OneProducerOneConsumerLoseNothing)
{
	TQueue<int32, EQueueMode::Spsc> Queue;
	std::thread Producer([&] { for (int32 I = 0; I < 100000; ++I) Queue.Enqueue(I); });
	int64 Sum = 0;
	int32 Received = 0;
	int32 Item;
	while (Received < 100000)
	{
		if (Queue.Dequeue(Item))
		{
			Sum += Item;
			++Received;
		}
	}
	Producer.join();
	// The sum is 4999950000, too big for 32 bits, hence the int64 total.
	EXPECT_EQ(Sum, int64(99999) * 100000 / 2);
	EXPECT_TRUE(Queue.IsEmpty());
}

TEST(Delegates, BindingsToGoneSharedObjectsAreSkipped)
{
	struct FListener
	{
		int32 Calls = 0;
		void OnEvent(int32 Value) { Calls += Value; }
	};
	TMulticastDelegate<void(int32)> Event;
	TSharedPtr<FListener> Listener = MakeShared<FListener>();
	FListener Raw;
	Event.AddSP(Listener, &FListener::OnEvent);
	const FDelegateHandle RawHandle = Event.AddRaw(&Raw, &FListener::OnEvent);
	Event.Broadcast(2);
	EXPECT_EQ(Listener->Calls, 2);
	TWeakPtr<FListener> Weak = Listener;
	// The delegate holds no strong reference, so this destroys the listener and the next broadcast
	// must pass over it.
	Listener.Reset();
	EXPECT_FALSE(Weak.IsValid());
	Event.Broadcast(3);
	// Calls adds up the broadcast values: 2 + 3.
	EXPECT_EQ(Raw.Calls, 5);
	EXPECT_TRUE(Event.Remove(RawHandle));
	Event.Broadcast(1);
	EXPECT_EQ(Raw.Calls, 5);
}
