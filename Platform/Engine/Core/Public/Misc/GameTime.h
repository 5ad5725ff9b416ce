// FGameTime: the times of one frame: real time, world time and their deltas, in seconds.
#pragma once

#include "CoreTypes.h"

// The fields are private and have no setters, so a filled value comes from one of the two
// factories.
struct FGameTime
{
	FGameTime() = default;
	static FGameTime CreateDilated(double InRealTimeSeconds, float InDeltaRealTimeSeconds, double InWorldTimeSeconds, float InDeltaWorldTimeSeconds)
	{
		FGameTime T;
		T.RealTimeSeconds = InRealTimeSeconds;
		T.DeltaRealTimeSeconds = InDeltaRealTimeSeconds;
		T.WorldTimeSeconds = InWorldTimeSeconds;
		T.DeltaWorldTimeSeconds = InDeltaWorldTimeSeconds;
		return T;
	}
	static FGameTime CreateUndilated(double InRealTimeSeconds, float InDeltaRealTimeSeconds)
	{
		// World time simply repeats real time here, so both clocks run at the same rate.
		return CreateDilated(InRealTimeSeconds, InDeltaRealTimeSeconds, InRealTimeSeconds, InDeltaRealTimeSeconds);
	}
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	float GetDeltaRealTimeSeconds() const { return DeltaRealTimeSeconds; }
	double GetWorldTimeSeconds() const { return WorldTimeSeconds; }
	float GetDeltaWorldTimeSeconds() const { return DeltaWorldTimeSeconds; }

private:
	// Absolute times are double because a float near 100000 seconds moves in steps of about 0.008,
	// too coarse for frame times. Deltas stay small enough for float.
	double RealTimeSeconds = 0;
	float DeltaRealTimeSeconds = 0;
	double WorldTimeSeconds = 0;
	float DeltaWorldTimeSeconds = 0;
};
