// FToneSource: a sine tone played into a submix (null: the main submix), the same on every channel.
// UToneSoundLibrary: how content starts and stops tones on the main audio device.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "ToneSource.generated.h"

class USoundSubmix;

class AUDIOMIXER_API FToneSource
{
public:
	FToneSource(float InFrequency, float InAmplitude, USoundSubmix* InSubmix)
		: Frequency(InFrequency), Amplitude(InAmplitude), Submix(InSubmix)
	{
	}

	// Any thread; the audio render thread picks the new values up at its next buffer.
	void SetFrequency(float InFrequency) { Frequency.store(InFrequency); }
	void SetAmplitude(float InAmplitude) { Amplitude.store(InAmplitude); }
	float GetFrequency() const { return Frequency.load(); }
	float GetAmplitude() const { return Amplitude.load(); }
	// Game thread: the submix the tone was started on.
	USoundSubmix* GetSubmix() const { return Submix.Get(); }

	// Audio render thread: adds NumFrames frames of the tone to Out (interleaved, NumChannels per frame).
	void MixInto(float* Out, int32 NumFrames, int32 NumChannels, int32 SampleRate);

private:
	std::atomic<float> Frequency;
	std::atomic<float> Amplitude;
	TWeakObjectPtr<USoundSubmix> Submix;
	// Audio render thread only.
	double Phase = 0;
};

UCLASS()
class AUDIOMIXER_API UToneSoundLibrary : public UObject
{
	GENERATED_BODY()

public:
	// Plays a tone of Frequency Hz at Volume (0..1) into Submix (none: the main submix) on the main audio device.
	// Returns the tone's id, or 0 when there is no audio device or the frequency is not above 0.
	UFUNCTION(BlueprintCallable)
	static int32 PlayTone(float Frequency, float Volume, USoundSubmix* Submix);

	// Stops the tone; false when no tone has that id.
	UFUNCTION(BlueprintCallable)
	static bool StopTone(int32 ToneId);
};
