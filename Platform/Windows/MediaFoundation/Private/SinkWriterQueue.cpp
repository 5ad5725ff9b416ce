/*
 * Hands samples from the writing threads to one worker, which encodes them in arrival order. Push
 * takes a reference and wakes the worker; Run pops the front item, encodes it with the mutex
 * released, then gives the reference back. While the worker runs, one mutex guards the items,
 * counts and first failure.
 */
#include "SinkWriterQueue.h"

#include "EncoderThreadPriority.h"
#include "mfreadwrite.h"

#include <future>
#include <pthread.h>

void FSampleQueue::Start(size_t NumStreams, FEncode InEncode, const char* ThreadName)
{
	Encode = std::move(InEncode);
	Queued.assign(NumStreams, 0);
	// The worker is named and lowered before Start returns, so whoever looks at the writer's threads then sees both.
	std::promise<void> Ready;
	std::future<void> Started = Ready.get_future();
	Worker = std::thread([this, ThreadName, &Ready] {
		LowerThisThreadsPriorityForEncoding();
		pthread_setname_np(pthread_self(), ThreadName);
		Ready.set_value();
		Run();
	});
	Started.wait();
}

void FSampleQueue::Run()
{
	for (;;)
	{
		FItem Item;
		HRESULT Hr = S_OK;
		bool bDropped = false;
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			Changed.wait(Lock, [this] { return !Items.empty() || bStop; });
			if (Items.empty()) return;
			Item = Items.front();
			Items.pop_front();
			Hr = Result;
			bDropped = bDiscard;
		}
		// After a failure or a discarding Stop, the remaining items still pass through here
		// unencoded, so their references are released and their counts fall.
		if (SUCCEEDED(Hr) && !bDropped) Hr = Encode(Item.StreamIndex, Item.Sample);
		Item.Sample->Release();
		std::lock_guard<std::mutex> Lock(Mutex);
		--Queued[Item.StreamIndex];
		if (FAILED(Hr) && SUCCEEDED(Result)) Result = Hr;
		Changed.notify_all();
	}
}

HRESULT FSampleQueue::Push(DWORD StreamIndex, IMFSample* Sample, bool bThrottle)
{
	std::unique_lock<std::mutex> Lock(Mutex);
	if (FAILED(Result)) return Result;
	Sample->AddRef();
	Items.push_back({StreamIndex, Sample});
	++Queued[StreamIndex];
	Changed.notify_all();
	if (bThrottle)
	{
		// The count includes the sample being encoded, since Run lowers it only afterwards: with
		// two unfinished, a third push makes it 3 and waits for one to finish. A failure also ends
		// the wait, but the next Push returns it.
		Changed.wait(Lock, [&] { return Queued[StreamIndex] <= 2 || FAILED(Result); });
	}
	return S_OK;
}

void FSampleQueue::Flush(DWORD StreamIndex)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// An item Run has already popped is out of reach here and may still be encoded.
	for (auto It = Items.begin(); It != Items.end();)
	{
		if (StreamIndex == MF_SOURCE_READER_ALL_STREAMS || It->StreamIndex == StreamIndex)
		{
			--Queued[It->StreamIndex];
			It->Sample->Release();
			It = Items.erase(It);
		}
		else
		{
			++It;
		}
	}
	Changed.notify_all();
}

HRESULT FSampleQueue::Stop(bool bDropQueue)
{
	if (Worker.joinable())
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bStop = true;
			bDiscard = bDropQueue;
			Changed.notify_all();
		}
		Worker.join();
		DropQueued();
	}
	return Result;
}

void FSampleQueue::DropQueued()
{
	for (FItem& Item : Items) Item.Sample->Release();
	Items.clear();
}
