// The renderer's history in a view state (render thread): the last anti-aliased picture of the view, for temporal
// accumulation, and the frame count that drives the sub-pixel jitter.
#pragma once

#include "CoreMinimal.h"

#include <atomic>

class FSceneViewStateHistory
{
public:
	// Linear colour, RGBA per pixel, of the view's output size; empty until the first temporal frame.
	TArray<float> Color;
	FIntPoint Size = FIntPoint(0, 0);
	// The view matrix of the history frame: a different one (the camera moved) restarts the accumulation.
	FMatrix ViewProjection;
	int32 AccumulatedFrames = 0;
	// Frames rendered with the state; written by the render thread, read anywhere.
	std::atomic<int32> FrameIndex{0};
};
