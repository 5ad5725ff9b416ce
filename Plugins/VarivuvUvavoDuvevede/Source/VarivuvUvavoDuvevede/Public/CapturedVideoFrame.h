#pragma once

#include "CoreMinimal.h"

// One captured frame: BGRA pixels in rows from the top, packed (stride Width * 4).
struct FCapturedVideoFrame
{
	TArray<uint8> Pixels;
	// 100-ns ticks since the grabber started; rebased to the first frame taken in last-seconds mode.
	int64 Timestamp = 0;
	int32 Width = 0;
	int32 Height = 0;
	// The grabber's capture format (always PF_B8G8R8A8); carried along, never read by the encoder.
	uint8 PixelFormat = 0;

	FCapturedVideoFrame() = default;
	FCapturedVideoFrame(FCapturedVideoFrame&&) noexcept = default;
	FCapturedVideoFrame& operator=(FCapturedVideoFrame&&) noexcept = default;

	// Assignment hands the pixels over, also from a frame passed by const reference: this is how frames enter
	// and leave the encoder's ring without copying their pixels.
	FCapturedVideoFrame(const FCapturedVideoFrame& Other) { *this = Other; }
	FCapturedVideoFrame& operator=(const FCapturedVideoFrame& Other)
	{
		if (this != &Other)
		{
			Pixels = MoveTemp(const_cast<FCapturedVideoFrame&>(Other).Pixels);
			Timestamp = Other.Timestamp;
			Width = Other.Width;
			Height = Other.Height;
			PixelFormat = Other.PixelFormat;
		}
		return *this;
	}
};
