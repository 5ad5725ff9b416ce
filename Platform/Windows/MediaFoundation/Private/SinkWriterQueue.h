// The sink writer's own thread and the queue of samples it encodes, in the order they were written.
#pragma once

#include "mfobjects.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FSampleQueue
{
public:
	// Encodes one sample of a stream on the writer's thread; a failure ends the encoding of everything after it.
	using FEncode = std::function<HRESULT(DWORD StreamIndex, IMFSample* Sample)>;

	~FSampleQueue() { Stop(true); }

	// Starts the thread, named ThreadName.
	void Start(size_t NumStreams, FEncode InEncode, const char* ThreadName);
	// Queues the sample (one reference of its own). Throttled: waits while more than two samples of the stream
	// are queued. The first failure of the thread is returned instead, and nothing is queued.
	HRESULT Push(DWORD StreamIndex, IMFSample* Sample, bool bThrottle);
	// Drops the queued samples of the stream (MF_SOURCE_READER_ALL_STREAMS: of every stream).
	void Flush(DWORD StreamIndex);
	// Ends the thread: after the queue has drained, or at once with the queue dropped. Returns the first failure
	// of the thread.
	HRESULT Stop(bool bDropQueue);

private:
	struct FItem
	{
		DWORD StreamIndex = 0;
		IMFSample* Sample = nullptr;
	};

	void Run();
	void DropQueued();

	FEncode Encode;
	std::thread Worker;
	std::mutex Mutex;
	std::condition_variable Changed;
	std::deque<FItem> Items;
	std::vector<int32> Queued;
	bool bStop = false;
	bool bDiscard = false;
	HRESULT Result = S_OK;
};
