#include "RenderParallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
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

struct FJob
{
	const std::function<void(int32)>* Body = nullptr;
	int32 Count = 0;
	std::atomic<int32> Next{0};
	int32 Remaining = 0;
};

class FPool
{
public:
	FPool()
	{
		NumWorkers = std::max(0, CountUsableCpus() - 1);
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

	void Run(int32 Count, const std::function<void(int32)>& Body)
	{
		if (Count <= 0) return;
		if (NumWorkers == 0 || Count == 1)
		{
			for (int32 I = 0; I < Count; ++I) Body(I);
			return;
		}
		std::lock_guard<std::mutex> RunLock(RunMutex);
		std::shared_ptr<FJob> NewJob = std::make_shared<FJob>();
		NewJob->Body = &Body;
		NewJob->Count = Count;
		NewJob->Remaining = Count;
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Job = NewJob;
			++Generation;
		}
		Wake.notify_all();
		Work(*NewJob);
		std::unique_lock<std::mutex> Lock(Mutex);
		Done.wait(Lock, [&] { return NewJob->Remaining == 0; });
		Job.reset();
	}
	int32 NumWorkers = 0;

private:
	// A body runs only for an index below the count, and the job's owner waits until every such index is done,
	// so a late worker never calls a finished job's body.
	void Work(FJob& J)
	{
		int32 Finished = 0;
		for (int32 I = J.Next.fetch_add(1); I < J.Count; I = J.Next.fetch_add(1))
		{
			(*J.Body)(I);
			++Finished;
		}
		if (Finished > 0)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			J.Remaining -= Finished;
			if (J.Remaining == 0) Done.notify_all();
		}
	}
	void WorkerLoop()
	{
		uint64 Seen = 0;
		for (;;)
		{
			std::shared_ptr<FJob> Current;
			{
				std::unique_lock<std::mutex> Lock(Mutex);
				Wake.wait(Lock, [&] { return bStop || (Generation != Seen && Job); });
				if (bStop) return;
				Seen = Generation;
				Current = Job;
			}
			Work(*Current);
		}
	}

	std::vector<std::thread> Threads;
	std::mutex Mutex, RunMutex;
	std::condition_variable Wake, Done;
	std::shared_ptr<FJob> Job;
	uint64 Generation = 0;
	bool bStop = false;
};

} // namespace

namespace
{
FPool& Pool()
{
	static FPool P;
	return P;
}
} // namespace

void RenderParallel::ParallelFor(int32 Count, const std::function<void(int32)>& Body)
{
	Pool().Run(Count, Body);
}

int32 RenderParallel::GetNumWorkers()
{
	return Pool().NumWorkers + 1;
}
