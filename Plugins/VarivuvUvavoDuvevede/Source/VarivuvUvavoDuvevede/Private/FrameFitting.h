// Frames that a source delivers at another size than the recording's are scaled to the recording's size, so that
// the file keeps one size and the conversion never writes beyond the I420 staging buffer.
#pragma once

#include "CapturedVideoFrame.h"

// Frame itself when it has the size, else the frame scaled to Width x Height (nearest neighbour) in Scaled,
// whose pixel array is reused from frame to frame.
const FCapturedVideoFrame& FitFrameToSize(const FCapturedVideoFrame& Frame, int32 Width, int32 Height, FCapturedVideoFrame& Scaled);
