// The grid of a multi-camera recording, from the number of cameras and the requested size.
#include "CameraGrid.h"

#include <gtest/gtest.h>

TEST(CameraGridTest, ColumnsFromTheSquareRootRowsAsNeededAndEvenTiles)
{
	struct FCase
	{
		int32 Cameras, Width, Height;
		int32 Columns, Rows, TileWidth, TileHeight;
		FIntPoint EncoderSize;
	};
	const FCase Cases[] = {
		{1, 1920, 1080, 1, 1, 1920, 1080, FIntPoint(1920, 1080)},
		{2, 1920, 1080, 2, 1, 960, 1080, FIntPoint(1920, 1080)},
		{3, 1920, 1080, 2, 2, 960, 540, FIntPoint(1920, 1080)},
		{4, 1000, 600, 2, 2, 500, 300, FIntPoint(1000, 600)},
		{5, 1920, 1080, 3, 2, 640, 540, FIntPoint(1920, 1080)},
		{9, 1920, 1080, 3, 3, 640, 360, FIntPoint(1920, 1080)},
		{10, 1920, 1080, 4, 3, 480, 360, FIntPoint(1920, 1080)},
		// Odd tiles are rounded down to even, so the picture loses the remainder.
		{3, 1366, 768, 2, 2, 682, 384, FIntPoint(1364, 768)},
		// No size asks for 1920 × 1080.
		{1, 0, 1080, 1, 1, 1920, 1080, FIntPoint(1920, 1080)},
		{4, 1280, -1, 2, 2, 960, 540, FIntPoint(1920, 1080)},
		// A width of 1 is a size: its tile rounds down to nothing.
		{1, 1, 2, 1, 1, 0, 2, FIntPoint(0, 2)},
	};
	for (const FCase& Case : Cases)
	{
		const FCameraGrid Grid = FCameraGrid::Compute(Case.Cameras, Case.Width, Case.Height);
		SCOPED_TRACE(testing::Message() << Case.Cameras << " cameras at " << Case.Width << "x" << Case.Height);
		EXPECT_EQ(Grid.Columns, Case.Columns);
		EXPECT_EQ(Grid.Rows, Case.Rows);
		EXPECT_EQ(Grid.TileWidth, Case.TileWidth);
		EXPECT_EQ(Grid.TileHeight, Case.TileHeight);
		EXPECT_EQ(Grid.GetSize(), Case.EncoderSize);
	}
}
