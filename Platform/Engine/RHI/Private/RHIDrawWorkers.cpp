#include "RHIDrawWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace
{
// A GPU's worth of parallelism without crowding out the game, encoder and writer threads.
constexpr int32 MaxThreads = 8;

thread_local bool GIsDrawWorker = false;

struct FJob
{
	const std::function<void(int32, int32)>* Body = nullptr;
	int32 Count = 0;
	int32 Shares = 0;
	std::atomic<int32> NextShare{0};
	// Guarded by the pool's mutex: shares finished, and workers still holding this job.
	int32 Finished = 0;
	int32 Holders = 0;

	// Takes shares until none is left; returns how many this thread ran.
	int32 RunShares()
	{
		int32 Ran = 0;
		for (int32 Share = NextShare.fetch_add(1); Share < Shares; Share = NextShare.fetch_add(1))
		{
			const int32 Begin = int32(int64(Count) * Share / Shares);
			const int32 End = int32(int64(Count) * (Share + 1) / Shares);
			(*Body)(Begin, End);
			++Ran;
		}
		return Ran;
	}
};

class FDrawWorkerPool
{
public:
	static FDrawWorkerPool& Get()
	{
		static FDrawWorkerPool Pool;
		return Pool;
	}

	int32 NumThreads() const { return int32(Threads.size()) + 1; }

	void Run(FJob& Job)
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		// One draw at a time: a second caller (a test thread beside the render thread) waits its turn.
		Idle.wait(Lock, [this] { return Current == nullptr; });
		Current = &Job;
		++Generation;
		Lock.unlock();
		Wake.notify_all();

		const int32 Ran = Job.RunShares();
		Lock.lock();
		Job.Finished += Ran;
		Done.wait(Lock, [&Job] { return Job.Finished == Job.Shares && Job.Holders == 0; });
		Current = nullptr;
		Lock.unlock();
		Idle.notify_one();
	}

private:
	FDrawWorkerPool()
	{
		const int32 Hardware = int32(std::max(1u, std::thread::hardware_concurrency()));
		const int32 Helpers = std::min(Hardware, MaxThreads) - 1;
		for (int32 I = 0; I < Helpers; ++I) Threads.emplace_back([this] { WorkerMain(); });
	}

	~FDrawWorkerPool()
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bStopping = true;
		}
		Wake.notify_all();
		for (std::thread& Thread : Threads) Thread.join();
	}

	void WorkerMain()
	{
		GIsDrawWorker = true;
		pthread_setname_np(pthread_self(), "RHIDrawWorker");
		uint64 Seen = 0;
		std::unique_lock<std::mutex> Lock(Mutex);
		for (;;)
		{
			Wake.wait(Lock, [&] { return bStopping || (Current && Generation != Seen); });
			if (bStopping) return;
			Seen = Generation;
			FJob& Job = *Current;
			++Job.Holders;
			Lock.unlock();
			const int32 Ran = Job.RunShares();
			Lock.lock();
			Job.Finished += Ran;
			--Job.Holders;
			if (Job.Finished == Job.Shares && Job.Holders == 0) Done.notify_all();
		}
	}

	std::mutex Mutex;
	std::condition_variable Wake;
	std::condition_variable Done;
	std::condition_variable Idle;
	FJob* Current = nullptr;
	uint64 Generation = 0;
	bool bStopping = false;
	std::vector<std::thread> Threads;
};
} // namespace

void RHIDrawWorkers::ParallelRanges(int32 Count, int32 MinPerShare, const std::function<void(int32, int32)>& Body)
{
	if (Count <= 0) return;
	const int32 Wanted = Count / std::max(MinPerShare, 1);
	if (Wanted < 2 || GIsDrawWorker)
	{
		Body(0, Count);
		return;
	}
	FDrawWorkerPool& Pool = FDrawWorkerPool::Get();
	FJob Job;
	Job.Body = &Body;
	Job.Count = Count;
	// A few shares per thread: a thread that the system holds back (other programs share the cores) then delays
	// the draw by a small share only, while the others take the rest.
	Job.Shares = std::min(Wanted, 4 * Pool.NumThreads());
	if (Job.Shares < 2)
	{
		Body(0, Count);
		return;
	}
	Pool.Run(Job);
}

void RHIDrawWorkers::Copy(void* Dest, const void* Source, int64 Bytes)
{
	if (Bytes <= 0) return;
	if (Bytes < ParallelCopyBytes)
	{
		std::memcpy(Dest, Source, size_t(Bytes));
		return;
	}
	// Shares of whole 64 KB blocks, the last one taking the remainder.
	constexpr int64 Block = int64(64) << 10;
	const int64 Blocks = (Bytes + Block - 1) / Block;
	uint8* D = static_cast<uint8*>(Dest);
	const uint8* S = static_cast<const uint8*>(Source);
	ParallelRanges(int32(Blocks), int32(CopyShareBytes / Block), [=](int32 Begin, int32 End) {
		const int64 From = Begin * Block;
		const int64 To = FMath::Min(int64(End) * Block, Bytes);
		std::memcpy(D + From, S + From, size_t(To - From));
	});
}
