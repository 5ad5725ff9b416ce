// The pixel work of a textured-rectangle draw: texture 0 sampled at each covered pixel's centre, through the
// bound pixel shader, into the pass's target.
#pragma once

#include "RHIResources.h"

struct FRHITexturedRect;

// The covered pixels [X0, X1) x [Y0, Y1) of Target, clipped already; (OX, OY) is the rectangle's top-left corner
// in target pixels. Rows are shaded in parallel; the call returns when the whole rectangle is drawn.
void RasterizeTexturedRect(const FRHITexture& Source, FRHITexture& Target, const FRHIPixelShader& Shader,
	ESamplerFilter Filter, const FRHITexturedRect& Rect, float OX, float OY, int32 X0, int32 X1, int32 Y0, int32 Y1);
