/*
 * Checks the ring that carries timestamped frames and audio packets from a pushing thread to a
 * popping one. Capacity is fixed at construction from the largest window in seconds, and SetWindow
 * then chooses how much recent time is kept. Two different rules drop entries: a full ring refuses
 * the new one, while the window removes the oldest. Whether a frame's pixels are still with the
 * caller after a push shows if the ring took it.
 */
#include "CapturedAudioPacket.h"
#include "CapturedVideoFrame.h"
#include "TimedRing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The 16 bytes match 2 x 2 pixels of four bytes; they only need to be non-empty, so that a move
// can be noticed.
FCapturedVideoFrame Frame(int64 Timestamp, int32 Bytes = 16)
{
	FCapturedVideoFrame F;
	F.Timestamp = Timestamp;
	F.Width = 2;
	F.Height = 2;
	F.Pixels.SetNumZeroed(Bytes);
	return F;
}
constexpr int64 Second = 10000000;
} // namespace

TEST(TimedRing, CapacityFollowsTheLargestWindow)
{
	struct FCase
	{
		float MaxSeconds;
		uint32 Entries;
	};
	// Beyond 2^18 slots the setting no longer grows the ring: 1e9 seconds would ask for billions of slots.
	const FCase Cases[] = {{600.f, 65535}, {10.f, 1023}, {0.f, 0}, {0.01f, 0}, {-5.f, 0}, {1e9f, (1u << 18) - 1},
		{INFINITY, (1u << 18) - 1}, {NAN, 0}};
	for (const FCase& Case : Cases)
	{
		TTimedRing<FCapturedVideoFrame> Ring(Case.MaxSeconds);
		EXPECT_EQ(Ring.Capacity(), Case.Entries) << Case.MaxSeconds;
	}
}

TEST(TimedRing, RingWithoutRoomDropsEveryPushAndKeepsThePixels)
{
	TTimedRing<FCapturedVideoFrame> Ring(0.f);
	// A negative window turns trimming off, so only the capacity can cause the drop.
	Ring.SetWindow(-1.f);
	FCapturedVideoFrame F = Frame(0);
	Ring.Push(F);
	EXPECT_TRUE(Ring.IsEmpty());
	EXPECT_EQ(F.Pixels.Num(), 16);
}

TEST(TimedRing, PushMovesPixelsInAndPopMovesThemOut)
{
	TTimedRing<FCapturedVideoFrame> Ring(10.f);
	Ring.SetWindow(-1.f);
	FCapturedVideoFrame F = Frame(42);
	Ring.Push(F);
	EXPECT_TRUE(F.Pixels.IsEmpty());
	FCapturedVideoFrame Out;
	ASSERT_TRUE(Ring.Pop(Out));
	EXPECT_EQ(Out.Timestamp, 42);
	EXPECT_EQ(Out.Pixels.Num(), 16);
	EXPECT_FALSE(Ring.Pop(Out));
}

TEST(TimedRing, FullRingDropsTheNewFrameUntouched)
{
	TTimedRing<FCapturedVideoFrame> Ring(10.f);
	Ring.SetWindow(-1.f);
	for (int32 I = 0; I < 1023; ++I)
	{
		FCapturedVideoFrame F = Frame(I);
		Ring.Push(F);
	}
	FCapturedVideoFrame Extra = Frame(5000);
	Ring.Push(Extra);
	// The oldest entries stay and the newcomer is lost, unlike trimming by the window.
	EXPECT_EQ(Ring.Num(), 1023u);
	EXPECT_EQ(Extra.Pixels.Num(), 16);
}

TEST(TimedRing, AudioPacketsAreCopiedInAndOut)
{
	TTimedRing<FCapturedAudioPacket> Ring(10.f);
	Ring.SetWindow(-1.f);
	const float Samples[] = {0.1f, 0.2f, 0.3f, 0.4f};
	FCapturedAudioPacket P;
	P.Buffer.CopyPCMData(Samples, 4, 2, 48000);
	P.Timestamp = 7;
	Ring.Push(P);
	// Unlike a frame, the packet still has its samples after the push.
	EXPECT_EQ(P.Buffer.GetNumSamples(), 4);
	FCapturedAudioPacket Out;
	ASSERT_TRUE(Ring.Pop(Out));
	EXPECT_EQ(Out.Buffer.GetNumSamples(), 4);
	EXPECT_FLOAT_EQ(Out.Buffer.GetData()[3], 0.4f);
	EXPECT_EQ(Out.Timestamp, 7);
}

TEST(TimedRing, WindowTrimsOneOldestEntryPerPush)
{
	TTimedRing<FCapturedVideoFrame> Ring(600.f);
	Ring.SetWindow(1.f);
	EXPECT_FLOAT_EQ(Ring.GetWindowSeconds(), 1.f);
	// Ten frames a second for three seconds: the ring follows a one-second window.
	for (int32 I = 0; I <= 30; ++I)
	{
		FCapturedVideoFrame F = Frame(I * Second / 10);
		Ring.Push(F);
	}
	// After the push at 3.0 s the entries from 2.0 to 3.0 s remain; one exactly as old as the
	// window is kept.
	EXPECT_EQ(Ring.Num(), 11u);
	FCapturedVideoFrame Oldest;
	ASSERT_TRUE(Ring.Pop(Oldest));
	EXPECT_EQ(Oldest.Timestamp, 20 * Second / 10);

	// After a jump far beyond the window only one entry goes per push.
	TTimedRing<FCapturedVideoFrame> Jumping(600.f);
	Jumping.SetWindow(1.f);
	for (int64 T : {int64(0), Second / 2, Second, 100 * Second})
	{
		FCapturedVideoFrame F = Frame(T);
		Jumping.Push(F);
	}
	// The push at 100 s removes only the entry at 0, though those at 0.5 s and 1 s are also too
	// old.
	EXPECT_EQ(Jumping.Num(), 3u);
}

TEST(TimedRing, WindowIsCappedByTheLargestAndNoWindowAtOrBelowZero)
{
	TTimedRing<FCapturedVideoFrame> Ring(600.f);
	Ring.SetWindow(900.f);
	EXPECT_FLOAT_EQ(Ring.GetWindowSeconds(), 600.f);
	for (float NoWindow : {-1.f, 0.f, -0.5f, -30.f})
	{
		Ring.SetWindow(NoWindow);
		EXPECT_EQ(Ring.GetWindowSeconds(), MAX_flt) << NoWindow;
	}

	// A window of 0 would drop every frame the consumer had not taken yet; the ring keeps them all.
	TTimedRing<FCapturedVideoFrame> Zero(600.f);
	Zero.SetWindow(0.f);
	for (int32 I = 0; I < 5; ++I)
	{
		FCapturedVideoFrame F = Frame(I * Second / 30);
		Zero.Push(F);
	}
	EXPECT_EQ(Zero.Num(), 5u);
}

TEST(TimedRing, ConcurrentTrimAndConsumerTakeEachEntryOnce)
{
	TTimedRing<FCapturedVideoFrame> Ring(10.f);
	// Entries come 1 ms apart, so a window of 50 ms makes the pushing thread trim while the
	// consumer pops from the same end.
	Ring.SetWindow(0.05f);
	std::atomic<bool> bDone{false};
	std::atomic<int64> Taken{0};
	int64 LastTaken = -1;
	bool bOrdered = true;
	std::thread Consumer([&] {
		FCapturedVideoFrame Out;
		// The flag is read before the ring is checked, so the loop cannot end with entries left
		// from the last pushes.
		while (!bDone.load() || !Ring.IsEmpty())
		{
			if (Ring.Pop(Out))
			{
				// Strictly rising times rule out an entry taken twice or out of order, and the
				// size shows its pixels came along.
				bOrdered &= Out.Timestamp > LastTaken && Out.Pixels.Num() == 16;
				LastTaken = Out.Timestamp;
				++Taken;
			}
		}
	});
	for (int32 I = 0; I < 20000; ++I)
	{
		FCapturedVideoFrame F = Frame(int64(I) * 10000);
		Ring.Push(F);
	}
	bDone = true;
	Consumer.join();
	// Plain variables of the consumer, read only after the join.
	EXPECT_TRUE(bOrdered);
	EXPECT_GT(Taken.load(), 0);
	// No exact count is possible, since trimming takes a share that depends on thread timing.
	EXPECT_LE(Taken.load(), 20000);
}
