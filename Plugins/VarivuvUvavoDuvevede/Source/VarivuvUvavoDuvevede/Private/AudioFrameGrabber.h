// FAudioFrameGrabber: the process-wide listener that turns the buffers of one submix into timestamped audio
// packets for the recorder's pump.
#pragma once

#include "CoreMinimal.h"
#include "CapturedAudioPacket.h"
#include "Containers/Queue.h"
#include "ISubmixBufferListener.h"
#include "UObject/WeakObjectPtr.h"

#include <atomic>

class USoundSubmix;

class FAudioFrameGrabber : public ISubmixBufferListener, public TSharedFromThis<FAudioFrameGrabber, ESPMode::ThreadSafe>
{
public:
	~FAudioFrameGrabber() override;

	// Audio render thread. Queues the buffer as one packet while listening.
	void OnNewSubmixBuffer(const USoundSubmix* OwningSubmix, float* AudioData, int32 NumSamples, int32 NumChannels,
		const int32 SampleRate, double AudioClock) override;
	const FString& GetListenerName() const override;

	// Game thread. Makes the listener on first use and binds it to InSubmix (null: the main submix).
	static FAudioFrameGrabber* GetAudioListener(USoundSubmix* InSubmix);

	// Game thread, while no pump reads the queue. Empties the queue, restarts the clock at 0 and listens to the
	// bound submix (the only registration this listener has from now on). Packet timestamps count 100-ns ticks
	// from InTimeOrigin (an FPlatformTime reading in 100-ns ticks, shared with the recording's frames; -1: now).
	// Always true.
	bool Start(int64 InTimeOrigin = -1);
	// Game thread. Buffers that still arrive are dropped.
	void Stop();
	// Any thread.
	bool IsListening() const { return bListening.load() != 0; }
	// Pump thread (the queue's one consumer). The oldest packet, or false when none waits.
	bool Pop(FCapturedAudioPacket& OutPacket);

private:
	// Plain: the listener does not keep the submix alive.
	USoundSubmix* Submix = nullptr;
	// Seconds since Start that the next packet will carry. Written by Start and the audio render thread.
	std::atomic<double> AudioClock{0.0};
	// 100-ns units: FPlatformTime at the last Start. Written before bListening publishes it.
	std::atomic<int64> StartTime{0};
	TQueue<FCapturedAudioPacket, EQueueMode::Spsc> PacketQueue;
	// Publishes AudioClock and StartTime to the audio render thread.
	std::atomic<int32> bListening{0};

	// Game thread: the submix this listener is registered for.
	TWeakObjectPtr<USoundSubmix> RegisteredSubmix;
	bool bRegistered = false;
};
