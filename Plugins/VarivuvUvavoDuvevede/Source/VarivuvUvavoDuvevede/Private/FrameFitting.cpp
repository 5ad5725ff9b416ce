/*
 * Returns a frame as it stands when its size fits, and otherwise resamples it into the caller's
 * scratch frame; either way the result lives only as long as the object it refers to.
 */
#include "FrameFitting.h"

const FCapturedVideoFrame& FitFrameToSize(const FCapturedVideoFrame& Frame, int32 Width, int32 Height, FCapturedVideoFrame& Scaled)
{
	if (Frame.Width == Width && Frame.Height == Height)
	{
		return Frame;
	}
	// Nearest-neighbour scaling: sources that miss the requested size do so rarely, and the file keeps one size.
	Scaled.Width = Width;
	Scaled.Height = Height;
	Scaled.Timestamp = Frame.Timestamp;
	Scaled.PixelFormat = Frame.PixelFormat;
	Scaled.Pixels.SetNumUninitialized(int32(int64(Width) * Height * 4));
	const uint32* Source = reinterpret_cast<const uint32*>(Frame.Pixels.GetData());
	uint32* Dest = reinterpret_cast<uint32*>(Scaled.Pixels.GetData());
	for (int32 Y = 0; Y < Height; ++Y)
	{
		// Rounds down, so the last row stays inside the source: 720 rows scaled to 1080 give 1079
		// * 720 / 1080 = 719.
		const int32 SourceY = int32((int64(Y) * Frame.Height) / Height);
		const uint32* SourceRow = Source + int64(SourceY) * Frame.Width;
		uint32* DestRow = Dest + int64(Y) * Width;
		for (int32 X = 0; X < Width; ++X)
		{
			DestRow[X] = SourceRow[(int64(X) * Frame.Width) / Width];
		}
	}
	return Scaled;
}
