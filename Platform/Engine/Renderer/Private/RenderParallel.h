// The renderer's worker threads: a fixed pool, one worker per usable CPU, that runs the rows, bands or tiles of a
// stage in parallel. The thread that asks (the render thread) hands the work over and sleeps until it is done, so
// stages stay in order and the render thread itself spends no CPU on them. Several threads may run loops at once
// (their indices share the workers); a worker that asks takes part in its own loop, so loops may nest.
#pragma once

#include "CoreMinimal.h"

#include <algorithm>
#include <type_traits>

namespace RenderParallel
{
using FBodyFunction = void (*)(void* Context, int32 Begin, int32 End);

// Runs Body(Context, Begin, End) over [0, Count) in ranges of at most Grain indices (0: the pool picks a grain that
// spreads the indices evenly), returning when every index has run. Any thread.
void ParallelForRanges(int32 Count, int32 Grain, void* Context, FBodyFunction Body);

// Runs Body(Index) for Index in [0, Count). The body is called in place, never copied.
template <typename FBody>
void ParallelFor(int32 Count, FBody&& Body, int32 Grain = 0)
{
	using FType = std::remove_reference_t<FBody>;
	ParallelForRanges(Count, Grain, const_cast<void*>(static_cast<const void*>(&Body)), [](void* Context, int32 Begin, int32 End) {
		FType& F = *static_cast<FType*>(Context);
		for (int32 I = Begin; I < End; ++I) F(I);
	});
}

// The threads a loop spreads over (the CPUs this process may run on).
int32 GetNumWorkers();

// The rows a stage works on: all of them, spread over the pool, or one band of them on the calling thread (a
// worker that runs several stages over the same band while its rows are still in cache).
struct FRows
{
	int32 Begin = 0, End = -1;

	static FRows All() { return FRows(); }
	static FRows Band(int32 InBegin, int32 InEnd) { return FRows{InBegin, InEnd}; }
	bool IsAll() const { return End < 0; }
	// Body(Y) for each of the rows below Height.
	template <typename FBody>
	void ForEach(int32 Height, FBody&& Body) const
	{
		if (IsAll())
		{
			ParallelFor(Height, Body);
			return;
		}
		for (int32 Y = std::max(0, Begin); Y < std::min(End, Height); ++Y) Body(Y);
	}
};
}
