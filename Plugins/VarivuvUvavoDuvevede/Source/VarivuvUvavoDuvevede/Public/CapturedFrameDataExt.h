#pragma once

#include "CoreMinimal.h"

// One finished frame of the read-back core, also the record a source fills when it has the picture in CPU memory.
struct FCapturedFrameDataExt
{
	// BufferSize.X * BufferSize.Y * 4 bytes: B, G, R, A per pixel, rows packed from the top.
	TArray<uint8> ColorBuffer;
	FIntPoint BufferSize = FIntPoint(0, 0);
	// 100-ns ticks on the recording's time line at which the picture was requested (the game frame it shows).
	int64 Timestamp = 0;
	// EPixelFormat of ColorBuffer (PF_B8G8R8A8).
	uint8 PixelFormat = 0;
};
