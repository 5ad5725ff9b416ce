// The renderer's worker threads: a fixed pool that runs the rows or bands of a stage in parallel. The render
// thread waits for each ParallelFor, so stages stay in order.
#pragma once

#include "CoreMinimal.h"

#include <functional>

namespace RenderParallel
{
// Runs Body(Index) for Index in [0, Count), spread over the workers and the calling thread.
void ParallelFor(int32 Count, const std::function<void(int32)>& Body);
int32 GetNumWorkers();
}
