/*
 * Fills a thick line by testing each pixel in the segment's clipped bounding box against its
 * distance to the segment.
 */
#include "CanvasLineRasterizer.h"

#include <cmath>
#include <cstring>

void CanvasLineRasterizer::DrawLine(FRHITexture& Texture, FVector2D Start, FVector2D End, const FLinearColor& Color, float Thickness)
{
	const FIntPoint Size = Texture.GetSizeXY();
	const int32 Bytes = GetPixelFormatBytes(Texture.GetFormat());
	if (Bytes <= 0) return;
	// Never below half a pixel, so a thickness of 0 still draws.
	const double HalfWidth = FMath::Max(0.5, double(Thickness) * 0.5);
	// Clamping to the texture leaves the loops empty when the line lies wholly outside it.
	const int32 X0 = FMath::Max(0, int32(std::floor(FMath::Min(Start.X, End.X) - HalfWidth)));
	const int32 X1 = FMath::Min(Size.X - 1, int32(std::ceil(FMath::Max(Start.X, End.X) + HalfWidth)));
	const int32 Y0 = FMath::Max(0, int32(std::floor(FMath::Min(Start.Y, End.Y) - HalfWidth)));
	const int32 Y1 = FMath::Min(Size.Y - 1, int32(std::ceil(FMath::Max(Start.Y, End.Y) + HalfWidth)));
	const FVector2D D = End - Start;
	const double LengthSquared = D.X * D.X + D.Y * D.Y;
	uint8 Texel[16];
	WriteTexel(Texture.GetFormat(), Color, Texel);
	uint8* Data = Texture.GetData();
	const int32 Row = Texture.GetRowBytes();
	for (int32 Y = Y0; Y <= Y1; ++Y)
	{
		for (int32 X = X0; X <= X1; ++X)
		{
			const FVector2D P(X + 0.5, Y + 0.5);
			// T is the nearest point along the segment. From (2, 2) to (6, 2), pixel (3, 2) has
			// its centre at (3.5, 2.5), so T = 1.5 * 4 / 16 = 0.375 and the distance is 0.5, just
			// inside for thickness 1. A zero-length line uses T = 0 and becomes a dot.
			double T = LengthSquared > 0 ? ((P.X - Start.X) * D.X + (P.Y - Start.Y) * D.Y) / LengthSquared : 0.0;
			T = FMath::Clamp(T, 0.0, 1.0);
			const double DX = P.X - (Start.X + D.X * T), DY = P.Y - (Start.Y + D.Y * T);
			if (DX * DX + DY * DY <= HalfWidth * HalfWidth) std::memcpy(Data + Y * Row + X * Bytes, Texel, Bytes);
		}
	}
}
