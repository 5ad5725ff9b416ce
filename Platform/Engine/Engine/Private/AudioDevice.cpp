/*
 * Keeps one audio device, built on first use, behind an atomic availability flag. The test hooks
 * change its sample rate or the flag, and reach the device even while it is flagged as
 * unavailable.
 */
#include "AudioDevice.h"

#include "Engine/Engine.h"

#include <atomic>

namespace
{
FAudioDevice& MainDevice()
{
	static FAudioDevice Device;
	return Device;
}
std::atomic<bool> GMainDeviceAvailable{true};
} // namespace

FAudioDevice* UEngine::GetMainAudioDeviceRaw() const
{
	return GMainDeviceAvailable.load() ? &MainDevice() : nullptr;
}

void FAudioDeviceTestHooks::SetMainDeviceSampleRate(int32 SampleRate) { MainDevice().PlatformSettings.SampleRate = SampleRate; }
void FAudioDeviceTestHooks::SetMainDeviceAvailable(bool bAvailable) { GMainDeviceAvailable.store(bAvailable); }
FAudioDevice* FAudioDeviceTestHooks::GetMainDevice() { return &MainDevice(); }
