// FAudioDevice: the main audio device. Its audio render thread renders buffers of CallbackBufferFrameSize
// frames: each sound is mixed into its submix, each submix into its parent and the top ones into the main
// submix; every rendered submix buffer goes to the listeners registered for that submix and into the
// submix's recording, if one runs.
//
// The device renders in real time, one buffer as each buffer's duration passes on FPlatformTime (so it follows
// a driven test clock), or, with SetManualRendering, exactly the buffers that RenderBuffers asks for.
#pragma once

#include "CoreMinimal.h"
#include "ISubmixBufferListener.h"
#include "SampleBuffer.h"
#include "UObject/WeakObjectPtr.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class USoundSubmix;
class FToneSource;

struct FAudioPlatformSettings
{
	int32 SampleRate = 48000;
	int32 CallbackBufferFrameSize = 1024;
	int32 NumBuffers = 2;
	int32 MaxChannels = 32;
};

class AUDIOMIXER_API FAudioDevice
{
public:
	// Starts the audio render thread. NumChannels of every buffer: 2 (stereo).
	explicit FAudioDevice(const FAudioPlatformSettings& InSettings);
	~FAudioDevice();
	UE_NONCOPYABLE(FAudioDevice)

	const FAudioPlatformSettings& GetPlatformSettings() const { return PlatformSettings; }
	int32 GetSampleRate() const { return PlatformSettings.SampleRate; }
	int32 GetNumOutputChannels() const { return NumOutputChannels; }
	// Seconds of audio rendered so far.
	double GetAudioClock() const;

	// The submix everything ends in; lives as long as the device.
	USoundSubmix* GetMainSubmixObject() const { return MainSubmix; }

	// Game thread. Adds the listener for InSubmix; a listener is registered at most once per submix.
	void RegisterSubmixBufferListener(TSharedRef<ISubmixBufferListener, ESPMode::ThreadSafe> InSubmixBufferListener, USoundSubmix& InSubmix);
	void UnregisterSubmixBufferListener(TSharedRef<ISubmixBufferListener, ESPMode::ThreadSafe> InSubmixBufferListener, USoundSubmix& InSubmix);

	// Game thread. Records what the submix (null: the main submix) renders from now on; a running recording
	// of it starts again, empty. ExpectedDuration only reserves memory.
	void StartRecording(USoundSubmix* InSubmix, float ExpectedDuration);
	// Game thread. Ends the submix's recording and returns its interleaved samples (valid until the next
	// StartRecording of that submix), with the channel count and rate.
	Audio::FAlignedFloatBuffer& StopRecording(USoundSubmix* InSubmix, float& OutNumChannels, float& OutSampleRate);

	// Game thread. Plays Source into its submix until it is removed.
	void AddSource(const TSharedRef<FToneSource, ESPMode::ThreadSafe>& Source);
	void RemoveSource(const TSharedRef<FToneSource, ESPMode::ThreadSafe>& Source);
	int32 GetNumActiveSources() const;

	// Test seams.
	// Switches between real time and manual rendering; manual rendering renders nothing by itself. Real time
	// starts its schedule at the switch: buffer k is due k buffers' time after it.
	void SetManualRendering(bool bManual);
	// Manual rendering: renders Count buffers on the audio render thread and returns when they are delivered.
	void RenderBuffers(int32 Count);
	// The rate of the buffers rendered from the next one on; false for a rate that is not above 0.
	bool SetSampleRate(int32 InSampleRate);
	// Number of buffers rendered since the device started.
	int64 GetNumBuffersRendered() const { return NumBuffersRendered.load(); }
	int32 GetNumListeners(USoundSubmix* InSubmix) const;
	bool IsRecording(USoundSubmix* InSubmix) const;
	int32 GetNumRecordedSamples(USoundSubmix* InSubmix) const;

private:
	struct FMixerSubmix;
	// Game thread, under Mutex: the mixer's record of Submix (made on first use), with its parent chain.
	TSharedPtr<FMixerSubmix> FindOrAddMixerSubmix(USoundSubmix* Submix);
	TSharedPtr<FMixerSubmix> FindMixerSubmix(const USoundSubmix* Submix) const;
	void RenderThreadMain();
	void RenderOneBuffer();

	FAudioPlatformSettings PlatformSettings;
	const int32 NumOutputChannels = 2;
	USoundSubmix* MainSubmix = nullptr;

	mutable std::mutex Mutex;
	std::condition_variable Wake;
	TArray<TSharedPtr<FMixerSubmix>> MixerSubmixes;
	struct FActiveSource
	{
		TSharedPtr<FToneSource, ESPMode::ThreadSafe> Source;
		TSharedPtr<FMixerSubmix> Target;
	};
	TArray<FActiveSource> Sources;
	double AudioClock = 0;
	bool bManualRendering = false;
	int32 PendingManualBuffers = 0;
	// The real-time schedule: when it started and how many buffers it has rendered since.
	double RealTimeStart = 0;
	int64 RealTimeBuffers = 0;
	bool bQuit = false;
	// Published after each delivered buffer; RenderBuffers waits on it.
	std::atomic<int64> NumBuffersRendered{0};
	std::condition_variable Rendered;
	std::thread RenderThread;
};

// The engine's audio devices: here the one main device, made when the engine starts and destroyed at its exit.
class AUDIOMIXER_API FAudioDeviceManager
{
public:
	static FAudioDeviceManager& Get();
	// Makes the main device at the rate of "-AudioMixerSampleRate=" on the command line (48000 without it), with
	// buffers of "-AudioMixerCallbackBufferFrameSize=" frames (1024 without it).
	FAudioDevice* CreateMainAudioDevice();
	void ShutdownMainAudioDevice();
	// Null while the device is made unavailable (FAudioDeviceTestHooks).
	FAudioDevice* GetMainAudioDeviceRaw() const { return bAvailable.load() ? MainDevice.get() : nullptr; }

private:
	friend struct FAudioDeviceTestHooks;
	TUniquePtr<FAudioDevice> MainDevice;
	std::atomic<bool> bAvailable{true};
	// Rate of the next main device; 0: the command line's or 48000.
	int32 NextSampleRate = 0;
};

// Test seams of the main audio device.
struct AUDIOMIXER_API FAudioDeviceTestHooks
{
	// The rate of the running main device (when idle) and of every main device made from now on.
	static void SetMainDeviceSampleRate(int32 SampleRate);
	// False: UEngine::GetMainAudioDeviceRaw answers null, as on a machine without audio output.
	static void SetMainDeviceAvailable(bool bAvailable);
	static FAudioDevice* GetMainDevice();
};
