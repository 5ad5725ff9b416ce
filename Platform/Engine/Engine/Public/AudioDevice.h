// FAudioDevice: the engine's audio device. The process has one main device, which the engine's audio mixer
// renders on; it runs at the platform's sample rate (48000 Hz unless a test sets another) and can be taken
// away in tests to pose as a machine without audio output.
#pragma once

#include "CoreMinimal.h"

struct FAudioPlatformSettings
{
	int32 SampleRate = 48000;
	int32 CallbackBufferFrameSize = 1024;
	int32 NumBuffers = 2;
	int32 MaxChannels = 32;
	int32 NumSourceWorkers = 0;
};

class ENGINE_API FAudioDevice
{
public:
	const FAudioPlatformSettings& GetPlatformSettings() const { return PlatformSettings; }
	int32 GetSampleRate() const { return PlatformSettings.SampleRate; }

	FAudioPlatformSettings PlatformSettings;
};

// Test seams of the main audio device.
struct ENGINE_API FAudioDeviceTestHooks
{
	static void SetMainDeviceSampleRate(int32 SampleRate);
	// False: UEngine::GetMainAudioDeviceRaw answers null.
	static void SetMainDeviceAvailable(bool bAvailable);
	static FAudioDevice* GetMainDevice();
};
