// Audio packets conformed to the stream's layout: stereo at the stream's rate. Mono feeds both sides; of more
// channels the front pair is kept. A packet at another rate is resampled by linear interpolation that runs on
// from packet to packet (the position between input frames and the last frame of the packet before carry over),
// so that packet edges make no click.
#pragma once

#include "CoreMinimal.h"

class FAudioConformer
{
public:
	static constexpr int32 Channels = 2;

	// Forgets the packets before: the next one starts a new stream.
	void Reset();

	// Interleaved Frames x InChannels samples at InRate into Out, interleaved stereo at OutRate. False for a
	// packet without channels or rate (Out is then empty).
	bool Conform(const float* In, int32 Frames, int32 InChannels, int32 InRate, int32 OutRate, TArray<float>& Out);

private:
	// The rate that Position counts in; 0 when no resampled packet came before.
	int32 Rate = 0;
	// Where the next output frame lies, in input frames from the first frame of the coming packet: -1 to 0 is
	// between the last frame of the packet before and the first of the coming one.
	double Position = 0;
	float Previous[Channels] = {};
};
