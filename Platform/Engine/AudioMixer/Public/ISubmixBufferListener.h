// ISubmixBufferListener: receives every buffer that a submix renders, on the audio render thread.
#pragma once

#include "CoreMinimal.h"

class USoundSubmix;

class ISubmixBufferListener
{
public:
	virtual ~ISubmixBufferListener() = default;

	// Audio render thread. AudioData holds NumSamples interleaved floats (NumSamples / NumChannels frames) and is
	// valid only during the call; AudioClock is the device's time in seconds at the buffer's start.
	virtual void OnNewSubmixBuffer(const USoundSubmix* OwningSubmix, float* AudioData, int32 NumSamples, int32 NumChannels,
		const int32 SampleRate, double AudioClock) = 0;

	// Whether the listener may also be called outside the audio render thread; the device never does so here.
	virtual bool SupportsNonAudioThreadCallbacks() const { return false; }

	virtual const FString& GetListenerName() const
	{
		static const FString Unnamed(TEXT("Unnamed"));
		return Unnamed;
	}
};
