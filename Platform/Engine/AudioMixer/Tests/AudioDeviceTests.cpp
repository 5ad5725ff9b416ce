#include "AudioDevice.h"
#include "HAL/PlatformTime.h"
#include "Sound/SoundSubmix.h"
#include "ToneSource.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace
{
// Collects what the audio render thread hands it.
class FCollectingListener : public ISubmixBufferListener
{
public:
	void OnNewSubmixBuffer(const USoundSubmix* OwningSubmix, float* AudioData, int32 NumSamples, int32 NumChannels, const int32 SampleRate,
		double AudioClock) override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Owners.Add(OwningSubmix);
		Sizes.Add(NumSamples);
		Channels = NumChannels;
		Rate = SampleRate;
		Clocks.Add(AudioClock);
		float Peak = 0;
		for (int32 I = 0; I < NumSamples; ++I) Peak = FMath::Max(Peak, std::fabs(AudioData[I]));
		Peaks.Add(Peak);
		Arrived.notify_all();
	}
	// Waits until Count buffers have come; false when they have not within a generous bound.
	bool WaitForBuffers(int32 Count)
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		return Arrived.wait_for(Lock, std::chrono::seconds(20), [&] { return Sizes.Num() >= Count; });
	}
	int32 NumBuffers()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return Sizes.Num();
	}
	std::mutex Mutex;
	std::condition_variable Arrived;
	TArray<const USoundSubmix*> Owners;
	TArray<int32> Sizes;
	TArray<double> Clocks;
	TArray<float> Peaks;
	int32 Channels = 0;
	int32 Rate = 0;
};

class AudioDeviceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The classes must be registered before submix objects can be created.
		ProcessNewlyLoadedUObjects();
		Device = MakeUnique<FAudioDevice>(FAudioPlatformSettings());
		Device->SetManualRendering(true);
	}
	void TearDown() override
	{
		// The device goes first, so that it no longer exists when the submixes it used are
		// collected.
		Device.reset();
		CollectGarbage();
	}
	USoundSubmix* MakeSubmix(const TCHAR* Name, USoundSubmix* Parent = nullptr)
	{
		USoundSubmix* Submix = NewObject<USoundSubmix>(GetTransientPackage(), USoundSubmix::StaticClass(), FName(Name));
		// Set before the submix is handed to the device, which reads the parent at first use.
		Submix->ParentSubmix = Parent;
		return Submix;
	}
	TUniquePtr<FAudioDevice> Device;
};
} // namespace

TEST_F(AudioDeviceTest, ManualBuffersReachEachSubmixListenerOnceWithTheirOwnSound)
{
	USoundSubmix* Music = MakeSubmix(TEXT("Music"));
	USoundSubmix* Voice = MakeSubmix(TEXT("Voice"));
	auto MainListener = MakeShared<FCollectingListener>();
	auto MusicListener = MakeShared<FCollectingListener>();
	auto VoiceListener = MakeShared<FCollectingListener>();
	Device->RegisterSubmixBufferListener(MainListener, *Device->GetMainSubmixObject());
	Device->RegisterSubmixBufferListener(MusicListener, *Music);
	Device->RegisterSubmixBufferListener(MusicListener, *Music); // a second registration adds nothing
	Device->RegisterSubmixBufferListener(VoiceListener, *Voice);
	EXPECT_EQ(Device->GetNumListeners(Music), 1);
	Device->AddSource(MakeShared<FToneSource>(440.f, 0.5f, Music));

	Device->RenderBuffers(3);
	ASSERT_EQ(MusicListener->Sizes.Num(), 3);
	// 1024 frames of 2 channels.
	EXPECT_EQ(MusicListener->Sizes[0], 2048);
	EXPECT_EQ(MusicListener->Channels, 2);
	EXPECT_EQ(MusicListener->Rate, 48000);
	EXPECT_EQ(MusicListener->Owners[0], Music);
	// A 440 Hz period is about 109 frames at 48000, so one buffer spans over nine periods and its
	// peak comes close to the amplitude.
	EXPECT_NEAR(MusicListener->Peaks[1], 0.5f, 0.01f);
	// The clock marks a buffer's start, so the second buffer carries the length of one buffer.
	EXPECT_DOUBLE_EQ(MusicListener->Clocks[1], 1024.0 / 48000.0);
	// The music submix mixes into the main one; the voice submix stays silent.
	ASSERT_EQ(MainListener->Peaks.Num(), 3);
	EXPECT_NEAR(MainListener->Peaks[1], 0.5f, 0.01f);
	ASSERT_EQ(VoiceListener->Peaks.Num(), 3);
	EXPECT_EQ(VoiceListener->Peaks[1], 0.f);

	Device->UnregisterSubmixBufferListener(MusicListener, *Music);
	Device->RenderBuffers(2);
	// The music listener stays at its 3 buffers, while the main one goes on to 3 + 2.
	EXPECT_EQ(MusicListener->Sizes.Num(), 3);
	EXPECT_EQ(MainListener->Sizes.Num(), 5);
	EXPECT_EQ(Device->GetNumBuffersRendered(), 5);
}

TEST_F(AudioDeviceTest, NestedSubmixesSumIntoTheirParents)
{
	USoundSubmix* Bus = MakeSubmix(TEXT("Bus"));
	USoundSubmix* Child = MakeSubmix(TEXT("Child"), Bus);
	auto BusListener = MakeShared<FCollectingListener>();
	Device->RegisterSubmixBufferListener(BusListener, *Bus);
	auto Tone = MakeShared<FToneSource>(1000.f, 0.25f, Child);
	Device->AddSource(Tone);
	Device->AddSource(MakeShared<FToneSource>(1000.f, 0.25f, Bus));
	Device->RenderBuffers(1);
	ASSERT_EQ(BusListener->Peaks.Num(), 1);
	// Both tones have the same frequency and start in the same buffer, so their peaks coincide and
	// add up: 0.25 + 0.25. The child's tone reaches the bus through the parent link.
	EXPECT_NEAR(BusListener->Peaks[0], 0.5f, 0.01f);
	Device->RemoveSource(Tone);
	Device->RenderBuffers(1);
	EXPECT_NEAR(BusListener->Peaks[1], 0.25f, 0.01f);
}

TEST_F(AudioDeviceTest, RecordingCollectsWhatTheSubmixRendersUntilStopped)
{
	Device->AddSource(MakeShared<FToneSource>(440.f, 0.5f, nullptr));
	// The 30 seconds only reserve memory; the length recorded depends on the buffers rendered.
	// Null here and the main submix object below name the same recording.
	Device->StartRecording(nullptr, 30.f);
	EXPECT_TRUE(Device->IsRecording(Device->GetMainSubmixObject()));
	Device->RenderBuffers(4);
	float Channels = 0, Rate = 0;
	Audio::FAlignedFloatBuffer& Recorded = Device->StopRecording(Device->GetMainSubmixObject(), Channels, Rate);
	EXPECT_EQ(Recorded.Num(), 4 * 2048);
	EXPECT_EQ(Channels, 2.f);
	EXPECT_EQ(Rate, 48000.f);
	Device->RenderBuffers(2);
	// The two buffers rendered after the stop add nothing, and the samples remain countable.
	EXPECT_EQ(Device->GetNumRecordedSamples(nullptr), 4 * 2048);
	EXPECT_FALSE(Device->IsRecording(nullptr));
}

TEST_F(AudioDeviceTest, SampleRateAppliesFromTheNextBuffer)
{
	auto Listener = MakeShared<FCollectingListener>();
	Device->RegisterSubmixBufferListener(Listener, *Device->GetMainSubmixObject());
	Device->RenderBuffers(1);
	EXPECT_TRUE(Device->SetSampleRate(44100));
	EXPECT_FALSE(Device->SetSampleRate(0));
	// Still the accepted rate: the refused 0 has changed nothing.
	EXPECT_EQ(Device->GetPlatformSettings().SampleRate, 44100);
	Device->RenderBuffers(1);
	EXPECT_EQ(Listener->Rate, 44100);
	// Each buffer advances the clock at its own rate: about 0.02133 s plus 0.02322 s.
	EXPECT_DOUBLE_EQ(Device->GetAudioClock(), 1024.0 / 48000.0 + 1024.0 / 44100.0);
}

TEST_F(AudioDeviceTest, RealTimeRenderingFollowsTheDrivenClock)
{
	auto Listener = MakeShared<FCollectingListener>();
	Device->RegisterSubmixBufferListener(Listener, *Device->GetMainSubmixObject());
	FPlatformTime::DriveClock(100.0);
	// The schedule starts at the switch, at the clock's 100.0.
	Device->SetManualRendering(false);
	// Fifteen steps of a video frame (ten twelfths of a buffer), half a step off the buffers' edges: after each,
	// every buffer due by then comes, and none that is not due yet.
	const double Buffer = 1024.0 / 48000.0;
	FPlatformTime::AdvanceClock(Buffer / 24.0);
	for (int32 Step = 1; Step <= 15; ++Step)
	{
		FPlatformTime::AdvanceClock(Buffer * 10.0 / 12.0);
		const int32 Due = (20 * Step + 1) / 24;
		EXPECT_TRUE(Listener->WaitForBuffers(Due)) << "step " << Step;
		EXPECT_EQ(Listener->NumBuffers(), Due) << "step " << Step;
	}
	Device->SetManualRendering(true);
	FPlatformTime::ReleaseClock();
}

TEST(ToneSoundLibrary, NeedsAMainDevice)
{
	ProcessNewlyLoadedUObjects();
	// Expects that no main device exists yet, so an earlier test must not leave one behind.
	EXPECT_EQ(UToneSoundLibrary::PlayTone(440.f, 0.5f, nullptr), 0);
	FAudioDevice* Device = FAudioDeviceManager::Get().CreateMainAudioDevice();
	Device->SetManualRendering(true);
	const int32 Id = UToneSoundLibrary::PlayTone(440.f, 0.5f, nullptr);
	EXPECT_GT(Id, 0);
	EXPECT_EQ(UToneSoundLibrary::PlayTone(0.f, 0.5f, nullptr), 0);
	// Still one source: the refused 0 Hz tone has added none.
	EXPECT_EQ(Device->GetNumActiveSources(), 1);
	EXPECT_TRUE(UToneSoundLibrary::StopTone(Id));
	EXPECT_FALSE(UToneSoundLibrary::StopTone(Id));
	EXPECT_EQ(Device->GetNumActiveSources(), 0);
	// The manager outlives this test, so the device has to be shut down here.
	FAudioDeviceManager::Get().ShutdownMainAudioDevice();
	CollectGarbage();
}
