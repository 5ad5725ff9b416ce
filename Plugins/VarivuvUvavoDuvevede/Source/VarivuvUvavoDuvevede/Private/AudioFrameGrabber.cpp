#include "AudioFrameGrabber.h"
#include "AudioDevice.h"
#include "Engine/Engine.h"
#include "RecorderTicks.h"
#include "Sound/SoundSubmix.h"

namespace
{
TSharedPtr<FAudioFrameGrabber, ESPMode::ThreadSafe> GAudioListener;

FAudioDevice* MainAudioDevice() { return GEngine ? GEngine->GetMainAudioDeviceRaw() : nullptr; }
} // namespace

FAudioFrameGrabber* FAudioFrameGrabber::GetAudioListener(USoundSubmix* InSubmix)
{
	if (!GAudioListener) GAudioListener = MakeShared<FAudioFrameGrabber>();
	GAudioListener->Submix = InSubmix;
	return GAudioListener.Get();
}

// A registered listener is held by the device, so by now no device holds it and nothing is left to undo.
FAudioFrameGrabber::~FAudioFrameGrabber() { bListening.store(0); }

const FString& FAudioFrameGrabber::GetListenerName() const
{
	static const FString Name(TEXT("FAudioFrameGrabber Listener"));
	return Name;
}

bool FAudioFrameGrabber::Start(int64 InTimeOrigin)
{
	PacketQueue.Empty();
	AudioClock.store(0.0);
	StartTime.store(InTimeOrigin >= 0 ? InTimeOrigin : PlatformTimeInTicks());
	if (FAudioDevice* Device = MainAudioDevice())
	{
		USoundSubmix* Listened = IsValid(Submix) ? Submix : Device->GetMainSubmixObject();
		// One registration at a time: an earlier recording's submix would otherwise keep delivering, and the
		// same submix would deliver twice.
		if (bRegistered)
		{
			if (USoundSubmix* Previous = RegisteredSubmix.Get()) Device->UnregisterSubmixBufferListener(AsShared(), *Previous);
			bRegistered = false;
		}
		if (Listened)
		{
			Device->RegisterSubmixBufferListener(AsShared(), *Listened);
			RegisteredSubmix = Listened;
			bRegistered = true;
		}
		// The device is not asked to keep its own recording of the submix: nothing reads it, and it would grow
		// with the recording. The listener's packets are the recording's sound.
	}
	bListening.store(1);
	return true;
}

void FAudioFrameGrabber::Stop() { bListening.store(0); }

void FAudioFrameGrabber::OnNewSubmixBuffer(const USoundSubmix* OwningSubmix, float* AudioData, int32 NumSamples, int32 NumChannels,
	const int32 SampleRate, double EngineAudioClock)
{
	if (bListening.load() == 0) return;

	FCapturedAudioPacket Packet;
	Packet.Buffer.CopyPCMData(AudioData, NumSamples, NumChannels, SampleRate);

	const double Duration = double(Packet.Buffer.GetSampleDuration());
	const double Elapsed = double(PlatformTimeInTicks() - StartTime.load()) * 1e-7;
	double Clock = AudioClock.load();
	// Audio that has fallen behind the wall clock (always so for the first buffer) is placed half a packet
	// after it; audio that runs ahead keeps its own back-to-back times.
	if (Clock < Elapsed) Clock = Elapsed + 0.5 * Duration;
	Packet.Timestamp = SecondsToTicks(Clock);
	PacketQueue.Enqueue(MoveTemp(Packet));
	AudioClock.store(Clock + Duration);
}

bool FAudioFrameGrabber::Pop(FCapturedAudioPacket& OutPacket) { return PacketQueue.Dequeue(OutPacket); }
