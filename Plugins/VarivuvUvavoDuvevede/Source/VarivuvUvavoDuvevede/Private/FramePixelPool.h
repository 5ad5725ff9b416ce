// FFramePixelPool: the pixel arrays of captured frames, kept once their frame is written or dropped, for the next
// capture to fill. A frame at 3840 x 2160 is 33 MB; taken fresh from the system at every capture, each of its
// pages would be faulted in and zeroed by the kernel again, 60 times a second.
#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"

class FFramePixelPool
{
public:
	// Arrays kept at most; more than the frames a recording has between capture and writer at once.
	static constexpr int32 MaxKept = 4;

	static FFramePixelPool& Get();

	// Any thread: an array of Bytes elements whose contents are left as they were; a kept array that holds Bytes
	// (the smallest such) when there is one, else a new one.
	TArray<uint8> Acquire(int32 Bytes);
	// Any thread: keeps Pixels' memory for a later Acquire (an empty array is not kept). With MaxKept arrays kept
	// already, the oldest goes.
	void Release(TArray<uint8>&& Pixels);
	// Any thread: frees every kept array (a recording has ended).
	void Empty();
	int32 NumKept() const;

private:
	mutable FCriticalSection Lock;
	// Oldest first. Guarded by Lock.
	TArray<TArray<uint8>> Kept;
};
