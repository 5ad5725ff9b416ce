#pragma once

#include "CoreMinimal.h"
#include "SampleBuffer.h"

// One packet of interleaved float PCM from the submix, with its time on the audio clock in 100-ns ticks.
// Copies copy exactly the buffer's sample count of samples.
struct FCapturedAudioPacket
{
	Audio::TSampleBuffer<float> Buffer;
	int64 Timestamp = 0;
};
