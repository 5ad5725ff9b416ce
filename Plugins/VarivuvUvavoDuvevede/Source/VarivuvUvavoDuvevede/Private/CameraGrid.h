// The grid of a multi-camera recording: as many columns as the square root of the camera count asks, as many
// rows as then needed, and tiles of even size that fit the requested picture.
#pragma once

#include "CoreMinimal.h"
#include "EvenSize.h"

struct FCameraGrid
{
	int32 Columns = 1;
	int32 Rows = 1;
	int32 TileWidth = 0;
	int32 TileHeight = 0;

	// The encoder's picture: whole tiles only, so it can be a little smaller than the requested size.
	FIntPoint GetSize() const { return FIntPoint(TileWidth * Columns, TileHeight * Rows); }

	// A requested width or height below 1 asks for 1920 × 1080.
	static FCameraGrid Compute(int32 NumCameras, int32 Width, int32 Height)
	{
		if (Width < 1 || Height < 1)
		{
			Width = 1920;
			Height = 1080;
		}
		FCameraGrid Grid;
		Grid.Columns = FMath::Max(1, FMath::CeilToInt(FMath::Sqrt(float(NumCameras))));
		Grid.Rows = FMath::Max(1, FMath::CeilToInt(float(NumCameras) / float(Grid.Columns)));
		Grid.TileWidth = RoundDownToEven(Width / Grid.Columns);
		Grid.TileHeight = RoundDownToEven(Height / Grid.Rows);
		return Grid;
	}
};
