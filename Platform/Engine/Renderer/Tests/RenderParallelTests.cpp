// The renderer's pool: every index of a loop runs once, loops nest from inside the pool and run side by side
// from several threads, and a band of rows is just those rows.
#include "RenderParallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
std::vector<int32> RunCounts(int32 Count, int32 Grain)
{
	std::unique_ptr<std::atomic<int32>[]> Runs(new std::atomic<int32>[size_t(Count) + 1]);
	for (int32 I = 0; I <= Count; ++I) Runs[I].store(0);
	RenderParallel::ParallelFor(Count, [&](int32 Index) { Runs[Index].fetch_add(1); }, Grain);
	std::vector<int32> Result;
	for (int32 I = 0; I <= Count; ++I) Result.push_back(Runs[I].load());
	return Result;
}
} // namespace

TEST(RenderParallelTest, EveryIndexRunsExactlyOnceWhateverTheCountAndGrain)
{
	struct FCase { int32 Count, Grain; };
	for (const FCase& C : {FCase{0, 0}, FCase{1, 0}, FCase{7, 0}, FCase{1000, 0}, FCase{1000, 1}, FCase{1000, 999}, FCase{1000, 5000}, FCase{100003, 0}})
	{
		const std::vector<int32> Runs = RunCounts(C.Count, C.Grain);
		int32 Wrong = 0;
		for (int32 I = 0; I < C.Count; ++I) Wrong += Runs[I] != 1 ? 1 : 0;
		EXPECT_EQ(Wrong, 0) << C.Count << " indices, grain " << C.Grain;
		// Nothing past the end.
		EXPECT_EQ(Runs[C.Count], 0) << C.Count << " indices, grain " << C.Grain;
	}
}

TEST(RenderParallelTest, LoopsStartedFromInsideALoopFinish)
{
	// Every worker may be inside the outer loop when the inner loops start: they must take their own work
	// rather than wait for a free worker.
	std::atomic<int32> Inner{0};
	RenderParallel::ParallelFor(4 * RenderParallel::GetNumWorkers(), [&](int32) {
		RenderParallel::ParallelFor(64, [&](int32) { Inner.fetch_add(1); }, 1);
	}, 1);
	EXPECT_EQ(Inner.load(), 4 * RenderParallel::GetNumWorkers() * 64);
}

TEST(RenderParallelTest, LoopsFromSeveralThreadsAtOnceEachRunWhole)
{
	constexpr int32 Threads = 3, Loops = 100, Count = 257;
	std::vector<int32> Totals(Threads, 0);
	std::vector<std::thread> Callers;
	for (int32 T = 0; T < Threads; ++T)
	{
		Callers.emplace_back([&Totals, T] {
			for (int32 L = 0; L < Loops; ++L)
			{
				std::atomic<int32> Sum{0};
				RenderParallel::ParallelFor(Count, [&](int32 Index) { Sum.fetch_add(Index + 1); }, 3);
				// The loop has finished when it returns: every index is in.
				if (Sum.load() == Count * (Count + 1) / 2) ++Totals[T];
			}
		});
	}
	for (std::thread& Caller : Callers) Caller.join();
	for (int32 T = 0; T < Threads; ++T) EXPECT_EQ(Totals[T], Loops) << "caller " << T;
}

TEST(RenderParallelTest, ABandRunsItsOwnRowsBelowTheHeightOnTheCallingThread)
{
	const std::thread::id Caller = std::this_thread::get_id();
	std::vector<int32> Rows;
	bool bElsewhere = false;
	RenderParallel::FRows::Band(5, 9).ForEach(7, [&](int32 Y) {
		Rows.push_back(Y);
		bElsewhere |= std::this_thread::get_id() != Caller;
	});
	EXPECT_EQ(Rows, (std::vector<int32>{5, 6}));
	EXPECT_FALSE(bElsewhere);
	std::atomic<int32> All{0};
	RenderParallel::FRows::All().ForEach(300, [&](int32 Y) { All.fetch_add(Y + 1); });
	EXPECT_EQ(All.load(), 300 * 301 / 2);
}
