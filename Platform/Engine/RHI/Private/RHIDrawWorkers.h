// The CPU RHI's draw workers: one draw's rows split over a few threads, as a GPU shades a draw in parallel. The
// calling thread (the render thread) takes a share itself and returns only when every share is done, so render
// commands stay in order and each sees the whole effect of the one before.
#pragma once

#include "CoreMinimal.h"

#include <functional>

namespace RHIDrawWorkers
{
// Runs Body(Begin, End) over contiguous ranges covering [0, Count); ranges of fewer than MinPerShare items are
// not split off. Runs inline when the work is small or when called from a draw worker.
void ParallelRanges(int32 Count, int32 MinPerShare, const std::function<void(int32 Begin, int32 End)>& Body);

// Copies Bytes from Source to Dest (not overlapping); a copy of at least ParallelCopyBytes is split over the
// draw workers, a smaller one runs as one memcpy on the calling thread.
void Copy(void* Dest, const void* Source, int64 Bytes);

// Below this, one thread copies at the memory's speed already and handing the copy over costs more than it saves.
constexpr int64 ParallelCopyBytes = int64(8) << 20;
// The least a draw worker copies of a split copy.
constexpr int64 CopyShareBytes = int64(1) << 20;

// The fewest rows a share takes of a row-by-row copy of TotalBytes in rows of RowBytes: all Rows below
// ParallelCopyBytes (the copy stays on the calling thread), else rows for CopyShareBytes.
inline int32 MinRowsPerShare(int64 TotalBytes, int64 RowBytes, int32 Rows)
{
	return TotalBytes < ParallelCopyBytes ? Rows : int32(FMath::Max<int64>(1, CopyShareBytes / RowBytes));
}
} // namespace RHIDrawWorkers
