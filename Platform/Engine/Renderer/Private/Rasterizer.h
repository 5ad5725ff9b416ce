// The triangle rasteriser: screen-space triangles into a depth target and a triangle-id target, reversed Z (a
// greater depth is nearer), sampled at pixel centres, in parallel bands of rows. It knows nothing of materials.
#pragma once

#include "SceneRenderTypes.h"

namespace Rasterizer
{
// Depth starts at 0 (infinitely far) and ids at -1. Only triangles whose index passes Filter are drawn.
void Rasterize(const TArray<FRasterTriangle>& Triangles, const TArray<uint8>& Filter, int32 Width, int32 Height, float* Depth, int32* Ids);
}
