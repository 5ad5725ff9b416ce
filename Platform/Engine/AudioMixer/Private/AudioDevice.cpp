/*
 * Renders interleaved stereo buffers on a dedicated thread and hands them to submix listeners and
 * recordings. Game-thread calls change the sources, listeners and mixer records under one mutex.
 * The render thread takes the same mutex to mix a buffer, then lets go of it before calling the
 * listeners. Sounds flow from a tone into its submix's record, up the parent chain and into the
 * main submix. Two condition variables pace this: one wakes the render thread, the other tells a
 * waiting caller that buffers were delivered.
 */
#include "AudioDevice.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Sound/SoundSubmix.h"
#include "ToneSource.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <chrono>
#include <cmath>

// What the render thread knows of a submix: it never touches the submix object itself.
struct FAudioDevice::FMixerSubmix
{
	FWeakObjectPtr Object;
	// Passed to listeners as the owning submix; never dereferenced off the game thread.
	const USoundSubmix* RawObject = nullptr;
	// Null for the main submix, which ends every upward walk.
	TSharedPtr<FMixerSubmix> Parent;
	TArray<TSharedRef<ISubmixBufferListener, ESPMode::ThreadSafe>> Listeners;
	bool bRecording = false;
	// Survives the end of a recording, since the caller is given a reference to it; the next
	// StartRecording empties it.
	Audio::FAlignedFloatBuffer Recording;
	// Render thread, under the device's lock: this buffer's mix.
	TArray<float> Mix;
	// Number of parent links up to the main submix: 0 for the main submix, 1 for its direct child,
	// 2 for a child of that. It gives the order of summing.
	int32 Depth = 0;
};

FAudioDevice::FAudioDevice(const FAudioPlatformSettings& InSettings) : PlatformSettings(InSettings)
{
	MainSubmix = NewObject<USoundSubmix>(GetTransientPackage(), USoundSubmix::StaticClass(), FName(TEXT("MainSubmix")));
	// Rooted so that garbage collection leaves it alone while the device uses it.
	MainSubmix->AddToRoot();
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		FindOrAddMixerSubmix(MainSubmix);
	}
	RealTimeStart = FPlatformTime::Seconds();
	// Started last, because the thread at once reads the main submix's record and the start time
	// set above.
	RenderThread = std::thread([this] { RenderThreadMain(); });
}

FAudioDevice::~FAudioDevice()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// Set under the lock, so the render thread can't miss it between testing bQuit and going
		// to sleep.
		bQuit = true;
	}
	Wake.notify_all();
	// Must finish before the members go: the thread uses the mutex, the records and the sources
	// until it returns.
	RenderThread.join();
	if (IsValid(MainSubmix)) MainSubmix->RemoveFromRoot();
	MainSubmix = nullptr;
}

double FAudioDevice::GetAudioClock() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return AudioClock;
}

// The caller must hold Mutex. The same goes for FindOrAddMixerSubmix; neither locks it, since
// std::mutex can't be taken twice by one thread.
TSharedPtr<FAudioDevice::FMixerSubmix> FAudioDevice::FindMixerSubmix(const USoundSubmix* Submix) const
{
	const FWeakObjectPtr Key(Submix);
	for (const TSharedPtr<FMixerSubmix>& Mixer : MixerSubmixes)
	{
		if (Mixer->Object == Key) return Mixer;
	}
	return nullptr;
}

TSharedPtr<FAudioDevice::FMixerSubmix> FAudioDevice::FindOrAddMixerSubmix(USoundSubmix* Submix)
{
	if (!Submix) Submix = MainSubmix;
	// Records of submixes that are gone are dropped here, on the game thread.
	MixerSubmixes.RemoveAll([](const TSharedPtr<FMixerSubmix>& Mixer) { return !Mixer->Object.IsValid(true); });
	TSharedPtr<FMixerSubmix> Mixer = FindMixerSubmix(Submix);
	if (!Mixer)
	{
		Mixer = MakeShared<FMixerSubmix>();
		Mixer->Object = Submix;
		Mixer->RawObject = Submix;
		MixerSubmixes.Add(Mixer);
	}
	if (Submix != MainSubmix)
	{
		USoundSubmix* ParentObject = IsValid(Submix->ParentSubmix) && Submix->ParentSubmix != Submix ? Submix->ParentSubmix : MainSubmix;
		// A parent loop would never reach the main submix; such a submix mixes straight into it.
		for (USoundSubmix* Walk = ParentObject; Walk && Walk != MainSubmix; Walk = IsValid(Walk->ParentSubmix) ? Walk->ParentSubmix : nullptr)
		{
			if (Walk == Submix)
			{
				ParentObject = MainSubmix;
				break;
			}
		}
		// Recursion gives every submix up to the main one a record. The parent is read again on
		// each call, so a changed ParentSubmix takes effect the next time this submix passes
		// through here. Mixer is a shared pointer, so it stays valid when the nested call grows or
		// prunes the array.
		Mixer->Parent = FindOrAddMixerSubmix(ParentObject);
	}
	else
	{
		Mixer->Parent = nullptr;
	}
	int32 Depth = 0;
	for (TSharedPtr<FMixerSubmix> Walk = Mixer->Parent; Walk; Walk = Walk->Parent) ++Depth;
	Mixer->Depth = Depth;
	return Mixer;
}

void FAudioDevice::RegisterSubmixBufferListener(TSharedRef<ISubmixBufferListener, ESPMode::ThreadSafe> Listener, USoundSubmix& InSubmix)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	TSharedPtr<FMixerSubmix> Mixer = FindOrAddMixerSubmix(&InSubmix);
	for (const auto& Existing : Mixer->Listeners)
	{
		// Listeners are compared by address, so a second registration of the same object changes
		// nothing.
		if (&Existing.Get() == &Listener.Get()) return;
	}
	Mixer->Listeners.Add(Listener);
}

void FAudioDevice::UnregisterSubmixBufferListener(TSharedRef<ISubmixBufferListener, ESPMode::ThreadSafe> Listener, USoundSubmix& InSubmix)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (TSharedPtr<FMixerSubmix> Mixer = FindMixerSubmix(&InSubmix))
	{
		Mixer->Listeners.RemoveAll([&](const TSharedRef<ISubmixBufferListener, ESPMode::ThreadSafe>& L) { return &L.Get() == &Listener.Get(); });
	}
}

int32 FAudioDevice::GetNumListeners(USoundSubmix* InSubmix) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// A lookup only: asking about a submix the mixer has not met makes no record and gives 0.
	TSharedPtr<FMixerSubmix> Mixer = FindMixerSubmix(InSubmix ? InSubmix : MainSubmix);
	return Mixer ? Mixer->Listeners.Num() : 0;
}

void FAudioDevice::StartRecording(USoundSubmix* InSubmix, float ExpectedDuration)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	TSharedPtr<FMixerSubmix> Mixer = FindOrAddMixerSubmix(InSubmix);
	Mixer->Recording.Reset();
	const double Reserve = double(FMath::Max(ExpectedDuration, 0.f)) * PlatformSettings.SampleRate * NumOutputChannels;
	// Samples, not frames: 10 seconds at 48000 Hz in stereo reserve 960,000. The cap of 57,600,000
	// keeps the conversion to int32 in range; a longer recording still grows as it is appended to.
	Mixer->Recording.Reserve(int32(FMath::Min(Reserve, 48000.0 * 2 * 600)));
	Mixer->bRecording = true;
}

Audio::FAlignedFloatBuffer& FAudioDevice::StopRecording(USoundSubmix* InSubmix, float& OutNumChannels, float& OutSampleRate)
{
	static Audio::FAlignedFloatBuffer Empty;
	std::lock_guard<std::mutex> Lock(Mutex);
	OutNumChannels = float(NumOutputChannels);
	OutSampleRate = float(PlatformSettings.SampleRate);
	TSharedPtr<FMixerSubmix> Mixer = FindMixerSubmix(InSubmix ? InSubmix : MainSubmix);
	if (!Mixer)
	{
		// The shared empty buffer is cleared on each use, in case an earlier caller put samples
		// into it.
		Empty.Reset();
		return Empty;
	}
	Mixer->bRecording = false;
	return Mixer->Recording;
}

bool FAudioDevice::IsRecording(USoundSubmix* InSubmix) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	TSharedPtr<FMixerSubmix> Mixer = FindMixerSubmix(InSubmix ? InSubmix : MainSubmix);
	return Mixer && Mixer->bRecording;
}

int32 FAudioDevice::GetNumRecordedSamples(USoundSubmix* InSubmix) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	TSharedPtr<FMixerSubmix> Mixer = FindMixerSubmix(InSubmix ? InSubmix : MainSubmix);
	return Mixer ? Mixer->Recording.Num() : 0;
}

void FAudioDevice::AddSource(const TSharedRef<FToneSource, ESPMode::ThreadSafe>& Source)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// The target record is resolved once, here; a source without a submix gets the main one.
	Sources.Add({TSharedPtr<FToneSource, ESPMode::ThreadSafe>(Source), FindOrAddMixerSubmix(Source->GetSubmix())});
}

void FAudioDevice::RemoveSource(const TSharedRef<FToneSource, ESPMode::ThreadSafe>& Source)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// Mixing runs under the same lock, so once this returns the render thread no longer reads the
	// source through the device.
	Sources.RemoveAll([&](const FActiveSource& Active) { return Active.Source.Get() == &Source.Get(); });
}

int32 FAudioDevice::GetNumActiveSources() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Sources.Num();
}

void FAudioDevice::SetManualRendering(bool bManual)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bManualRendering = bManual;
		PendingManualBuffers = 0;
		if (!bManual)
		{
			RealTimeStart = FPlatformTime::Seconds();
			RealTimeBuffers = 0;
		}
	}
	Wake.notify_all();
}

void FAudioDevice::RenderBuffers(int32 Count)
{
	std::unique_lock<std::mutex> Lock(Mutex);
	if (!bManualRendering || Count <= 0) return;
	// With 10 buffers rendered, none pending and Count 3, the wait ends at 13. The wait releases
	// the lock so that the render thread can work. Don't call this from a listener in manual mode:
	// the render thread would wait for itself.
	const int64 Target = NumBuffersRendered.load() + PendingManualBuffers + Count;
	PendingManualBuffers += Count;
	Wake.notify_all();
	Rendered.wait(Lock, [&] { return NumBuffersRendered.load() >= Target || bQuit || !bManualRendering; });
}

bool FAudioDevice::SetSampleRate(int32 InSampleRate)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// The rate is a divisor in the schedule, the clock and the tone step, so 0 must not get in.
	if (InSampleRate <= 0) return false;
	PlatformSettings.SampleRate = InSampleRate;
	return true;
}

void FAudioDevice::RenderThreadMain()
{
	const std::string Name = "AudioMixerRender";
	pthread_setname_np(pthread_self(), Name.c_str());
	// Real time: buffer k is delivered once its last frame's time has passed.
	std::unique_lock<std::mutex> Lock(Mutex);
	while (!bQuit)
	{
		if (bManualRendering)
		{
			if (PendingManualBuffers > 0)
			{
				--PendingManualBuffers;
				// RenderOneBuffer takes the mutex itself, so it must be free here.
				Lock.unlock();
				RenderOneBuffer();
				Lock.lock();
				Rendered.notify_all();
			}
			else
			{
				Wake.wait(Lock);
			}
			continue;
		}
		const double BufferSeconds = double(PlatformSettings.CallbackBufferFrameSize) / PlatformSettings.SampleRate;
		const double Now = FPlatformTime::Seconds();
		// Computed from the start and the count, not from the previous buffer, so one late buffer
		// doesn't delay those after it. 1024 frames at 48000 Hz make the first buffer due about
		// 21.3 ms after the start.
		const double Due = RealTimeStart + double(RealTimeBuffers + 1) * BufferSeconds;
		// A clock that jumps (a test clock set anew, a long stall) starts the schedule again instead of
		// rendering a burst of catch-up buffers.
		if (Now < RealTimeStart - 0.5 || Now - Due > 2.0)
		{
			RealTimeStart = Now;
			RealTimeBuffers = 0;
			continue;
		}
		if (Now >= Due)
		{
			++RealTimeBuffers;
			Lock.unlock();
			RenderOneBuffer();
			Lock.lock();
			Rendered.notify_all();
			continue;
		}
		// A short poll instead of a sleep until Due, because FPlatformTime may move differently
		// from the real time this wait uses.
		Wake.wait_for(Lock, std::chrono::milliseconds(1));
	}
	// Lets a caller still waiting in RenderBuffers see bQuit and return.
	Rendered.notify_all();
}

void FAudioDevice::RenderOneBuffer()
{
	// A snapshot of what to deliver, usable after the lock is released. The shared references keep
	// listeners alive, so one that is unregistered meanwhile may still receive this buffer.
	struct FDelivery
	{
		const USoundSubmix* Submix;
		TArray<TSharedRef<ISubmixBufferListener, ESPMode::ThreadSafe>> Listeners;
		TArray<float> Samples;
	};
	TArray<FDelivery> Deliveries;
	int32 SampleRate;
	double ClockAtStart;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		SampleRate = PlatformSettings.SampleRate;
		const int32 NumFrames = PlatformSettings.CallbackBufferFrameSize;
		const int32 NumSamples = NumFrames * NumOutputChannels;
		for (const TSharedPtr<FMixerSubmix>& Mixer : MixerSubmixes)
		{
			Mixer->Mix.Reset(NumSamples);
			Mixer->Mix.AddZeroed(NumSamples);
		}
		for (const FActiveSource& Active : Sources)
		{
			// A source whose submix is gone plays into nothing.
			if (Active.Target->Mix.Num() != NumSamples) continue;
			Active.Source->MixInto(Active.Target->Mix.GetData(), NumFrames, NumOutputChannels, SampleRate);
		}
		// Children first: deeper submixes are summed into their parents before the parents are read.
		TArray<TSharedPtr<FMixerSubmix>> ByDepth = MixerSubmixes;
		ByDepth.Sort([](const TSharedPtr<FMixerSubmix>& A, const TSharedPtr<FMixerSubmix>& B) { return A->Depth > B->Depth; });
		for (const TSharedPtr<FMixerSubmix>& Mixer : ByDepth)
		{
			if (Mixer->Parent)
			{
				float* Into = Mixer->Parent->Mix.GetData();
				const float* From = Mixer->Mix.GetData();
				for (int32 I = 0; I < NumSamples; ++I) Into[I] += From[I];
			}
		}
		// A separate pass, because a submix's mix is complete only after its children have been
		// added to it.
		for (const TSharedPtr<FMixerSubmix>& Mixer : MixerSubmixes)
		{
			if (Mixer->bRecording) Mixer->Recording.Append(Mixer->Mix.GetData(), NumSamples);
			if (!Mixer->Listeners.IsEmpty()) Deliveries.Add({Mixer->RawObject, Mixer->Listeners, Mixer->Mix});
		}
		ClockAtStart = AudioClock;
		// Adds this buffer's length at the rate it was rendered with, so the clock stays right
		// across a rate change.
		AudioClock += double(NumFrames) / SampleRate;
	}
	// Listeners run outside the lock, so that they may call back into the device.
	for (FDelivery& Delivery : Deliveries)
	{
		for (const auto& Listener : Delivery.Listeners)
		{
			// Listeners get a writable pointer; a fresh copy keeps one listener's changes from the
			// next.
			TArray<float> Copy = Delivery.Samples;
			Listener->OnNewSubmixBuffer(Delivery.Submix, Copy.GetData(), Copy.Num(), NumOutputChannels, SampleRate, ClockAtStart);
		}
	}
	// Counted after the listeners have run, so a caller waiting on the count finds the buffer
	// delivered.
	NumBuffersRendered.fetch_add(1);
}

// ---- the device manager -------------------------------------------------------------------------------------

FAudioDeviceManager& FAudioDeviceManager::Get()
{
	static FAudioDeviceManager Manager;
	return Manager;
}

FAudioDevice* FAudioDeviceManager::CreateMainAudioDevice()
{
	if (MainDevice) return MainDevice.get();
	FAudioPlatformSettings Settings;
	int32 Rate = 0;
	if (FParse::Value(FCommandLine::Get(), TEXT("-AudioMixerSampleRate="), Rate) && Rate > 0) Settings.SampleRate = Rate;
	int32 Frames = 0;
	if (FParse::Value(FCommandLine::Get(), TEXT("-AudioMixerCallbackBufferFrameSize="), Frames) && Frames > 0) Settings.CallbackBufferFrameSize = Frames;
	// Applied last, so a rate set through the test hooks wins over the command line.
	if (NextSampleRate > 0) Settings.SampleRate = NextSampleRate;
	MainDevice = MakeUnique<FAudioDevice>(Settings);
	return MainDevice.get();
}

// Destroying the device joins its render thread, so this blocks until a buffer in progress is
// finished.
void FAudioDeviceManager::ShutdownMainAudioDevice() { MainDevice.reset(); }

void FAudioDeviceTestHooks::SetMainDeviceSampleRate(int32 SampleRate)
{
	FAudioDeviceManager& Manager = FAudioDeviceManager::Get();
	Manager.NextSampleRate = SampleRate;
	if (Manager.MainDevice) Manager.MainDevice->SetSampleRate(SampleRate);
}

// Only hides the device from GetMainAudioDeviceRaw; it goes on rendering, and GetMainDevice still
// returns it.
void FAudioDeviceTestHooks::SetMainDeviceAvailable(bool bAvailable) { FAudioDeviceManager::Get().bAvailable.store(bAvailable); }

FAudioDevice* FAudioDeviceTestHooks::GetMainDevice() { return FAudioDeviceManager::Get().MainDevice.get(); }

// ---- tones --------------------------------------------------------------------------------------------------

void FToneSource::MixInto(float* Out, int32 NumFrames, int32 NumChannels, int32 SampleRate)
{
	// Radians per frame: 480 Hz at 48000 Hz gives 2π/100, one cycle in 100 frames. Frequency and
	// amplitude are read once, so they hold for the whole buffer.
	const double Step = 2.0 * 3.14159265358979323846 * double(Frequency.load()) / SampleRate;
	const float Gain = Amplitude.load();
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		const float Value = Gain * float(std::sin(Phase));
		for (int32 Channel = 0; Channel < NumChannels; ++Channel) Out[Frame * NumChannels + Channel] += Value;
		Phase += Step;
	}
	// Phase carries over to the next buffer, so the wave continues without a jump; wrapping it
	// keeps it small and precise on long tones.
	Phase = std::fmod(Phase, 2.0 * 3.14159265358979323846);
}

namespace
{
// Neither this map nor the id counter is locked, so tones must be started and stopped from one
// thread.
TMap<int32, TSharedPtr<FToneSource, ESPMode::ThreadSafe>>& PlayingTones()
{
	static TMap<int32, TSharedPtr<FToneSource, ESPMode::ThreadSafe>> Tones;
	return Tones;
}
// Starts at 1 because 0 is PlayTone's answer for failure.
int32 GNextToneId = 1;
} // namespace

int32 UToneSoundLibrary::PlayTone(float Frequency, float Volume, USoundSubmix* Submix)
{
	FAudioDevice* Device = FAudioDeviceManager::Get().GetMainAudioDeviceRaw();
	// Written as a negated comparison so that NaN is refused too.
	if (!Device || !(Frequency > 0.f)) return 0;
	TSharedRef<FToneSource, ESPMode::ThreadSafe> Tone = MakeShared<FToneSource>(Frequency, FMath::Clamp(Volume, 0.f, 1.f), Submix);
	Device->AddSource(Tone);
	const int32 Id = GNextToneId++;
	PlayingTones().Add(Id, Tone);
	return Id;
}

bool UToneSoundLibrary::StopTone(int32 ToneId)
{
	TSharedPtr<FToneSource, ESPMode::ThreadSafe> Tone;
	// Takes the entry out as it looks it up, so stopping the same id again returns false.
	if (!PlayingTones().RemoveAndCopyValue(ToneId, Tone)) return false;
	if (FAudioDevice* Device = FAudioDeviceManager::Get().GetMainAudioDeviceRaw()) Device->RemoveSource(Tone.ToSharedRef());
	return true;
}
