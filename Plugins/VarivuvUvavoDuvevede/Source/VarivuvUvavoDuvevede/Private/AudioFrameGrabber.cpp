#include "AudioFrameGrabber.h"
#include "AudioDevice.h"
#include "Engine/Engine.h"
#include "Sound/SoundSubmix.h"

#include <cmath>

namespace
{
TSharedPtr<FAudioFrameGrabber, ESPMode::ThreadSafe> GAudioListener;

int64 ToTicksRounded(double Seconds) { return int64(std::floor(Seconds * 1e7 + 0.5)); }

FAudioDevice* MainAudioDevice() { return GEngine ? GEngine->GetMainAudioDeviceRaw() : nullptr; }
} // namespace

FAudioFrameGrabber* FAudioFrameGrabber::GetAudioListener(USoundSubmix* InSubmix)
{
	if (!GAudioListener) GAudioListener = MakeShared<FAudioFrameGrabber>();
	GAudioListener->Submix = InSubmix;
	return GAudioListener.Get();
}

FAudioFrameGrabber::~FAudioFrameGrabber()
{
	bListening.store(0);
	// A registered listener is held by the device, so by now no device holds it; what is left is the
	// device's recording of the submix.
	StopDeviceRecording();
}

const FString& FAudioFrameGrabber::GetListenerName() const
{
	static const FString Name(TEXT("FAudioFrameGrabber Listener"));
	return Name;
}

bool FAudioFrameGrabber::Start()
{
	PacketQueue.Empty();
	AudioClock.store(0.0);
	StartTime.store(ToTicksRounded(FPlatformTime::Seconds()));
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
		StopDeviceRecording();
		Device->StartRecording(Submix, 30.0f);
		bRecordingMainSubmix = Submix == nullptr;
		RecordedSubmix = Submix;
		bDeviceRecording = true;
	}
	bListening.store(1);
	return true;
}

void FAudioFrameGrabber::Stop()
{
	bListening.store(0);
	// The device's copy of the submix is never read; stopping it here keeps it from growing for the whole run.
	StopDeviceRecording();
}

void FAudioFrameGrabber::StopDeviceRecording()
{
	if (!bDeviceRecording) return;
	bDeviceRecording = false;
	FAudioDevice* Device = MainAudioDevice();
	if (!Device) return;
	USoundSubmix* Recorded = bRecordingMainSubmix ? nullptr : RecordedSubmix.Get();
	// A submix that is gone has taken its recording with it.
	if (!bRecordingMainSubmix && !Recorded) return;
	float NumChannels = 0.f, SampleRate = 0.f;
	Device->StopRecording(Recorded, NumChannels, SampleRate).Reset();
}

void FAudioFrameGrabber::OnNewSubmixBuffer(const USoundSubmix* OwningSubmix, float* AudioData, int32 NumSamples, int32 NumChannels,
	const int32 SampleRate, double EngineAudioClock)
{
	if (bListening.load() == 0) return;

	FCapturedAudioPacket Packet;
	Packet.Buffer.CopyPCMData(AudioData, NumSamples, NumChannels, SampleRate);

	const double Duration = double(Packet.Buffer.GetSampleDuration());
	const double Elapsed = double(ToTicksRounded(FPlatformTime::Seconds()) - StartTime.load()) * 1e-7;
	double Clock = AudioClock.load();
	// Audio that has fallen behind the wall clock (always so for the first buffer) is placed half a packet
	// after it; audio that runs ahead keeps its own back-to-back times.
	if (Clock < Elapsed) Clock = Elapsed + 0.5 * Duration;
	Packet.Timestamp = ToTicksRounded(Clock);
	PacketQueue.Enqueue(MoveTemp(Packet));
	AudioClock.store(Clock + Duration);
}

bool FAudioFrameGrabber::Pop(FCapturedAudioPacket& OutPacket) { return PacketQueue.Dequeue(OutPacket); }
