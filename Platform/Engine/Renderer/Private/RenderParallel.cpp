#include "RenderParallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{
// The CPUs this process may run on (its affinity set, e.g. under taskset), so the pool never oversubscribes them.
int32 CountUsableCpus()
{
	cpu_set_t Set;
	if (sched_getaffinity(0, sizeof(Set), &Set) == 0) return std::max(1, CPU_COUNT(&Set));
	return int32(std::max(1u, std::thread::hardware_concurrency()));
}

thread_local bool GIsRenderWorker = false;

// One loop: its ranges are handed out by an atomic counter, so taking work costs no lock.
struct FJob
{
	void* Context = nullptr;
	RenderParallel::FBodyFunction Body = nullptr;
	int32 Count = 0;
	int32 Grain = 1;
	// The first index not yet handed out (may run past Count).
	std::atomic<int32> Next{0};
	// Guarded by the pool's mutex: threads inside RunRanges for this job.
	int32 Holders = 0;

	bool HasWork() const { return Next.load(std::memory_order_relaxed) < Count; }
	int32 RangesLeft() const
	{
		const int32 Left = Count - Next.load(std::memory_order_relaxed);
		return Left > 0 ? (Left + Grain - 1) / Grain : 0;
	}
	void RunRanges()
	{
		for (int32 Begin = Next.fetch_add(Grain); Begin < Count; Begin = Next.fetch_add(Grain)) Body(Context, Begin, std::min(Count, Begin + Grain));
	}
};

class FPool
{
public:
	FPool()
	{
		NumWorkers = CountUsableCpus();
		for (int32 I = 0; I < NumWorkers; ++I) Threads.emplace_back([this] { WorkerLoop(); });
	}
	~FPool()
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bStop = true;
		}
		Wake.notify_all();
		for (std::thread& T : Threads) T.join();
	}

	// The caller's job lives on its stack: it is listed while it has work or holders, and the caller returns only
	// once it is neither, so no worker touches it afterwards. Waking a sleeping worker is a system call that
	// interrupts its core, tens of microseconds each: the caller wakes a few workers, and each worker that joins
	// wakes two more while ranges are left for them, so the pool wakes as a tree and the caller pays for a few.
	void Run(FJob& J)
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		Jobs.push_back(&J);
		Posted.fetch_add(1, std::memory_order_relaxed);
		Lock.unlock();
		for (int32 I = 0; I < std::min(J.RangesLeft(), CallerWakes); ++I) Wake.notify_one();
		if (GIsRenderWorker)
		{
			// A loop asked for from inside a loop: this worker takes its share, so nested loops never wait on a
			// pool whose every worker waits.
			Lock.lock();
			++J.Holders;
			Lock.unlock();
			J.RunRanges();
			Lock.lock();
			--J.Holders;
		}
		else
		{
			Lock.lock();
		}
		Done.wait(Lock, [&] { return !J.HasWork() && J.Holders == 0; });
		Jobs.erase(std::find(Jobs.begin(), Jobs.end(), &J));
	}
	int32 NumWorkers = 0;

private:
	FJob* FindJob() const
	{
		for (FJob* J : Jobs)
			if (J->HasWork()) return J;
		return nullptr;
	}
	void WorkerLoop()
	{
		GIsRenderWorker = true;
		pthread_setname_np(pthread_self(), "RenderWorker");
		std::unique_lock<std::mutex> Lock(Mutex);
		for (;;)
		{
			FJob* J = nullptr;
			if (!bStop && (J = FindJob()) == nullptr) AwaitPost(Lock);
			Wake.wait(Lock, [&] { return bStop || (J = FindJob()) != nullptr; });
			if (bStop) return;
			++J->Holders;
			const int32 Unclaimed = J->RangesLeft() - 1;
			Lock.unlock();
			for (int32 I = 0; I < std::min(Unclaimed, WorkerWakes); ++I) Wake.notify_one();
			J->RunRanges();
			Lock.lock();
			if (--J->Holders == 0 && !J->HasWork()) Done.notify_all();
		}
	}

	// A worker out of work stays awake a little while before it sleeps, giving its core to any other thread that
	// wants it: the loops of a frame follow one another closely, and a worker that is awake (on a core that is not
	// idle) starts the next loop at once, where waking it would take tens of microseconds.
	void AwaitPost(std::unique_lock<std::mutex>& Lock)
	{
		const uint32 Seen = Posted.load(std::memory_order_relaxed);
		Lock.unlock();
		const auto Until = std::chrono::steady_clock::now() + StayAwake;
		while (Posted.load(std::memory_order_relaxed) == Seen && std::chrono::steady_clock::now() < Until) std::this_thread::yield();
		Lock.lock();
	}

	static constexpr int32 CallerWakes = 4, WorkerWakes = 2;
	static constexpr std::chrono::microseconds StayAwake{300};
	// Counts the loops posted, so that a worker staying awake sees a new one without the lock.
	std::atomic<uint32> Posted{0};
	std::vector<std::thread> Threads;
	std::mutex Mutex;
	std::condition_variable Wake, Done;
	std::vector<FJob*> Jobs;
	bool bStop = false;
};

FPool& Pool()
{
	static FPool P;
	return P;
}
} // namespace

void RenderParallel::ParallelForRanges(int32 Count, int32 Grain, void* Context, FBodyFunction Body)
{
	if (Count <= 0) return;
	FPool& P = Pool();
	// A few ranges per worker: a worker that the system holds back (other programs share the cores) then delays
	// the loop by a small range only, while the others take the rest.
	if (Grain <= 0) Grain = std::max(1, Count / (P.NumWorkers * 4));
	if (P.NumWorkers <= 1 || Count <= Grain)
	{
		Body(Context, 0, Count);
		return;
	}
	FJob J;
	J.Context = Context;
	J.Body = Body;
	J.Count = Count;
	J.Grain = Grain;
	P.Run(J);
}

int32 RenderParallel::GetNumWorkers()
{
	return Pool().NumWorkers;
}
