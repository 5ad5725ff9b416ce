/*
 * Turns each packet into stereo, by plain copy when the rates match and otherwise by stepping a
 * fractional position through the input and blending the two frames around it.
 */
#include "AudioConforming.h"

#include <cmath>

void FAudioConformer::Reset()
{
	Rate = 0;
	Position = 0;
}

bool FAudioConformer::Conform(const float* In, int32 Frames, int32 InChannels, int32 InRate, int32 OutRate, TArray<float>& Out)
{
	Out.Reset();
	if (InChannels < 1 || InRate < 1 || OutRate < 1)
	{
		return false;
	}
	// Mono has only channel 0, so the clamp makes the right side read it too.
	auto Input = [&](int32 Frame, int32 Channel) { return In[int64(Frame) * InChannels + FMath::Min(Channel, InChannels - 1)]; };

	if (InRate == OutRate)
	{
		// A copied packet carries nothing over, so a later resampled one starts at its own first
		// frame.
		Reset();
		Out.SetNumUninitialized(Frames * Channels);
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			for (int32 Channel = 0; Channel < Channels; ++Channel) Out[Frame * Channels + Channel] = Input(Frame, Channel);
		}
		return true;
	}

	if (InRate != Rate)
	{
		Rate = InRate;
		Position = 0;
	}
	const double Step = double(InRate) / double(OutRate);
	Out.Reserve(int32(double(Frames) / Step + 2) * Channels);
	for (;;)
	{
		const int32 Index = int32(std::floor(Position));
		// The frame after Index belongs to the next packet: this output frame waits for it.
		if (Index + 1 >= Frames)
		{
			break;
		}
		const float Fraction = float(Position - Index);
		for (int32 Channel = 0; Channel < Channels; ++Channel)
		{
			const float A = Index < 0 ? Previous[Channel] : Input(Index, Channel);
			const float B = Input(Index + 1, Channel);
			Out.Add(A + (B - A) * Fraction);
		}
		Position += Step;
	}
	if (Frames > 0)
	{
		for (int32 Channel = 0; Channel < Channels; ++Channel) Previous[Channel] = Input(Frames - 1, Channel);
		// Two frames at Step 1.5 stop at position 1.5, which becomes -0.5: the next packet's first
		// output lies halfway between Previous and its first frame.
		Position -= Frames;
	}
	return true;
}
