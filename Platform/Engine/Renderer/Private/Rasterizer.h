// The triangle rasteriser: screen-space triangles into a depth target and a triangle-id target, reversed Z (a
// greater depth is nearer), sampled at pixel centres, a band of rows at a time. It knows nothing of materials.
#pragma once

#include "SceneRenderTypes.h"

#include <algorithm>
#include <cmath>

namespace Rasterizer
{
// Lists per band of BandRows rows the triangles whose rows touch it, in index order, as offsets (NumBands + 1 of
// them) into one array. Only triangles that pass Filter are listed.
template <typename FFilter>
void Bin(const TArray<FRasterTriangle>& Triangles, int32 BandRows, int32 NumBands, FFilter&& Filter, TArray<int32>& Start, TArray<int32>& Binned);

// Rows [RowBegin, RowEnd) of the targets (each Width wide, row 0 at the pointers) from the listed triangles, in
// list order: depth starts at 0 (infinitely far) and ids at -1.
void RasterizeRows(const TArray<FRasterTriangle>& Triangles, const int32* List, int32 Count, int32 Width, int32 RowBegin, int32 RowEnd, float* Depth,
	int32* Ids);

template <typename FFilter>
void Bin(const TArray<FRasterTriangle>& Triangles, int32 BandRows, int32 NumBands, FFilter&& Filter, TArray<int32>& Start, TArray<int32>& Binned)
{
	// Counted first, then placed: one pass each, no per-band allocation.
	Start.SetNumZeroed(0);
	Start.SetNumZeroed(NumBands + 1);
	auto Range = [&](const FRasterTriangle& Tri, int32& B0, int32& B1) {
		const float MinY = std::min({Tri.Y[0], Tri.Y[1], Tri.Y[2]}), MaxY = std::max({Tri.Y[0], Tri.Y[1], Tri.Y[2]});
		B0 = std::max(0, int32(std::floor(MinY)) / BandRows);
		B1 = std::min(NumBands - 1, int32(std::ceil(MaxY)) / BandRows);
	};
	for (int32 T = 0; T < Triangles.Num(); ++T)
	{
		if (!Filter(T)) continue;
		int32 B0, B1;
		Range(Triangles[T], B0, B1);
		for (int32 B = B0; B <= B1; ++B) ++Start[B + 1];
	}
	for (int32 B = 0; B < NumBands; ++B) Start[B + 1] += Start[B];
	Binned.SetNumUninitialized(Start[NumBands]);
	thread_local TArray<int32> Fill;
	Fill.SetNumUninitialized(NumBands);
	for (int32 B = 0; B < NumBands; ++B) Fill[B] = Start[B];
	for (int32 T = 0; T < Triangles.Num(); ++T)
	{
		if (!Filter(T)) continue;
		int32 B0, B1;
		Range(Triangles[T], B0, B1);
		for (int32 B = B0; B <= B1; ++B) Binned[Fill[B]++] = T;
	}
}
}
