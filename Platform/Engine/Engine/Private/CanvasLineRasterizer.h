// Thick lines into a texture of the CPU RHI (render thread): the pixels whose centres lie within half the thickness
// of the segment (at least one pixel wide), written with the line's colour.
#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

namespace CanvasLineRasterizer
{
void DrawLine(FRHITexture& Texture, FVector2D Start, FVector2D End, const FLinearColor& Color, float Thickness);
}
