/*
 * Drives the submix listener and checks the packets it queues. One set of tests hands it buffers
 * directly on a driven clock, so timestamps can be predicted to the tick; the other lets an
 * engine's main audio device render step by step and looks at which submix is heard and how often.
 * The listener is one process-wide object shared by the tests, so each test calls Start before it
 * feeds or renders, and Start also clears what an earlier run left queued. Packets are then popped
 * until the queue is empty.
 */
#include "AudioDevice.h"
#include "AudioFrameGrabber.h"
#include "Engine/Engine.h"
#include "LaunchEngineLoop.h"
#include "Sound/SoundSubmix.h"
#include "ToneSource.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Rounds to the nearest tick instead of truncating: 0.11066667 s is 1106666.7 ticks and gives
// 1106667.
int64 Ticks(double Seconds) { return int64(std::floor(Seconds * 1e7 + 0.5)); }

// Feeds the listener by hand, as the audio render thread would, on a driven clock and without an engine.
class AudioFrameGrabberTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Driven time stands still until AdvanceClock, so code between two advances takes no time.
		// TearDown must release it, or later tests would run on a stopped clock.
		FPlatformTime::DriveClock(50.0);
		Listener = FAudioFrameGrabber::GetAudioListener(nullptr);
	}
	void TearDown() override { FPlatformTime::ReleaseClock(); }
	// NumSamples counts all channels together: 2048 samples in 2 channels are 1024 frames.
	void Feed(int32 NumSamples, int32 NumChannels, int32 SampleRate, float Value = 0.25f)
	{
		TArray<float> Samples;
		for (int32 I = 0; I < NumSamples; ++I) Samples.Add(Value);
		// The audio clock argument stays 0.0 in every call, so the expected timestamps can only
		// come from the driven wall clock and the buffer lengths.
		Listener->OnNewSubmixBuffer(nullptr, Samples.GetData(), NumSamples, NumChannels, SampleRate, 0.0);
	}
	TArray<FCapturedAudioPacket> Drain()
	{
		TArray<FCapturedAudioPacket> Packets;
		FCapturedAudioPacket Packet;
		while (Listener->Pop(Packet)) Packets.Add(Packet);
		return Packets;
	}
	FAudioFrameGrabber* Listener = nullptr;
};
} // namespace

TEST_F(AudioFrameGrabberTest, FirstBufferIsPlacedHalfAPacketAfterTheWallClockThenBackToBack)
{
	ASSERT_TRUE(Listener->Start());
	EXPECT_TRUE(Listener->IsListening());
	FPlatformTime::AdvanceClock(0.1);
	Feed(2048, 2, 48000);
	Feed(2048, 2, 48000);
	TArray<FCapturedAudioPacket> Packets = Drain();
	ASSERT_EQ(Packets.Num(), 2);
	// Divided in float and widened afterwards, to carry the same rounding as the packet's float
	// sample duration; the tick comparisons are exact.
	const double Duration = double(1024.f / 48000.f);
	EXPECT_EQ(Packets[0].Timestamp, Ticks(0.1 + 0.5 * Duration));
	EXPECT_EQ(Packets[0].Buffer.GetNumFrames(), 1024);
	EXPECT_EQ(Packets[0].Buffer.GetNumSamples(), 2048);
	EXPECT_EQ(Packets[0].Buffer.GetNumChannels(), 2);
	EXPECT_EQ(Packets[0].Buffer.GetSampleRate(), 48000);
	EXPECT_FLOAT_EQ(Packets[0].Buffer.GetSampleDuration(), 1024.f / 48000.f);
	EXPECT_EQ(Packets[0].Buffer.GetData()[2047], 0.25f);
	const int64 Step = Packets[1].Timestamp - Packets[0].Timestamp;
	// 1024 frames at 48000 Hz last 213333.3 ticks, so rounding each timestamp separately makes the
	// step one or the other.
	EXPECT_TRUE(Step == 213333 || Step == 213334) << Step;
	EXPECT_FALSE(Listener->Pop(Packets[0]));

	// A start given the recording's time origin counts from there, as the recording's frames do.
	const int64 Origin = Ticks(FPlatformTime::Seconds() - 0.05);
	ASSERT_TRUE(Listener->Start(Origin));
	FPlatformTime::AdvanceClock(0.1);
	Feed(2048, 2, 48000);
	Packets = Drain();
	ASSERT_EQ(Packets.Num(), 1);
	// The second start happens at 50.1 with its origin at 50.05; the buffer arrives at 50.2, which
	// is 0.15 s after the origin.
	EXPECT_EQ(Packets[0].Timestamp, Ticks(0.15 + 0.5 * Duration));
}

TEST_F(AudioFrameGrabberTest, FasterThanRealTimeKeepsItsOwnTimesAndAStallResyncs)
{
	Listener->Start();
	FPlatformTime::AdvanceClock(0.001);
	// The ten buffers arrive at one instant but hold about 0.213 s of sound, so the audio time
	// runs ahead to about 0.225 s and must not be pulled back to the wall clock.
	for (int32 I = 0; I < 10; ++I) Feed(2048, 2, 48000);
	// A stall: the wall clock runs ahead of the audio, so the next buffer is placed after it again.
	FPlatformTime::AdvanceClock(1.0);
	Feed(2048, 2, 48000);
	TArray<FCapturedAudioPacket> Packets = Drain();
	ASSERT_EQ(Packets.Num(), 11);
	const double Duration = double(1024.f / 48000.f);
	double Clock = 0.001 + 0.5 * Duration;
	for (int32 I = 0; I < 10; ++I)
	{
		EXPECT_EQ(Packets[I].Timestamp, Ticks(Clock)) << I;
		Clock += Duration;
	}
	// The wall clock at 1.001 s has passed the audio time of 0.225 s, so the packet gets a fresh
	// placement instead of following the tenth.
	EXPECT_EQ(Packets[10].Timestamp, Ticks(1.001 + 0.5 * Duration));
}

TEST_F(AudioFrameGrabberTest, OddSampleCountsAndAnyRateAreQueued)
{
	Listener->Start();
	Feed(2049, 2, 48000);
	Feed(882, 2, 44100);
	Feed(300, 1, 22050);
	TArray<FCapturedAudioPacket> Packets = Drain();
	ASSERT_EQ(Packets.Num(), 3);
	EXPECT_EQ(Packets[0].Buffer.GetNumSamples(), 2049);
	// 2049 / 2 rounds down to 1024 frames; the odd sample stays in the buffer but adds nothing to
	// the duration.
	EXPECT_EQ(Packets[0].Buffer.GetNumFrames(), 1024);
	EXPECT_FLOAT_EQ(Packets[0].Buffer.GetSampleDuration(), 1024.f / 48000.f);
	EXPECT_EQ(Packets[1].Buffer.GetSampleRate(), 44100);
	EXPECT_FLOAT_EQ(Packets[1].Buffer.GetSampleDuration(), 441.f / 44100.f);
	EXPECT_EQ(Packets[2].Buffer.GetNumFrames(), 300);
}

TEST_F(AudioFrameGrabberTest, StopDropsBuffersAndStartDiscardsWhatWasLeft)
{
	Listener->Start();
	Feed(2048, 2, 48000);
	Feed(2048, 2, 48000);
	Listener->Stop();
	EXPECT_FALSE(Listener->IsListening());
	Feed(2048, 2, 48000);
	FPlatformTime::AdvanceClock(2.0);
	Listener->Start();
	FPlatformTime::AdvanceClock(0.01);
	// The different value tells this buffer from the three earlier ones: two left in the queue,
	// one fed while stopped.
	Feed(2048, 2, 48000, 0.5f);
	TArray<FCapturedAudioPacket> Packets = Drain();
	ASSERT_EQ(Packets.Num(), 1);
	EXPECT_EQ(Packets[0].Buffer.GetData()[0], 0.5f);
	// Time counts from the second start, so the 2 s spent stopped do not appear.
	EXPECT_EQ(Packets[0].Timestamp, Ticks(0.01 + 0.5 * double(1024.f / 48000.f)));
}

TEST_F(AudioFrameGrabberTest, NameAndStartWithoutAnEngine)
{
	EXPECT_EQ(Listener->GetListenerName(), TEXT("FAudioFrameGrabber Listener"));
	EXPECT_FALSE(Listener->SupportsNonAudioThreadCallbacks());
	EXPECT_EQ(FAudioFrameGrabber::GetAudioListener(nullptr), Listener);
	EXPECT_TRUE(Listener->Start());
	EXPECT_TRUE(Listener->IsListening());
}

namespace
{
// With the engine's main device, rendering step by step.
class AudioFrameGrabberDeviceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Engine = MakeUnique<FScopedTestEngine>();
		Device = GEngine->GetMainAudioDeviceRaw();
		ASSERT_NE(Device, nullptr);
		// From here the device produces sound only inside RenderBuffers, which makes packet counts
		// exact.
		Device->SetManualRendering(true);
	}
	void TearDown() override { Engine.reset(); }
	USoundSubmix* MakeSubmix(const TCHAR* Name)
	{
		USoundSubmix* Submix = NewObject<USoundSubmix>(GetTransientPackage(), USoundSubmix::StaticClass(), FName(Name));
		// Rooted so that garbage collection cannot take the submix while only raw pointers refer
		// to it; the test removes it from the root when done.
		Submix->AddToRoot();
		return Submix;
	}
	TArray<float> Peaks(FAudioFrameGrabber* Listener)
	{
		TArray<float> Result;
		FCapturedAudioPacket Packet;
		while (Listener->Pop(Packet))
		{
			float Peak = 0;
			// A 1024-frame buffer holds about nine cycles of a 440 Hz tone, so its peak comes
			// close to the tone's amplitude whatever the phase.
			for (int32 I = 0; I < Packet.Buffer.GetNumSamples(); ++I) Peak = FMath::Max(Peak, std::fabs(Packet.Buffer.GetData()[I]));
			Result.Add(Peak);
		}
		return Result;
	}
	TUniquePtr<FScopedTestEngine> Engine;
	FAudioDevice* Device = nullptr;
};
} // namespace

TEST_F(AudioFrameGrabberDeviceTest, NullSubmixListensToTheMainSubmix)
{
	FAudioFrameGrabber* Listener = FAudioFrameGrabber::GetAudioListener(nullptr);
	Listener->Start();
	EXPECT_EQ(Device->GetNumListeners(Device->GetMainSubmixObject()), 1);
	Device->AddSource(MakeShared<FToneSource>(440.f, 0.5f, nullptr));
	Device->RenderBuffers(3);
	TArray<float> Got = Peaks(Listener);
	ASSERT_EQ(Got.Num(), 3);
	EXPECT_NEAR(Got[2], 0.5f, 0.01f);
	Listener->Stop();
	Device->RenderBuffers(2);
	EXPECT_TRUE(Peaks(Listener).IsEmpty());
}

TEST_F(AudioFrameGrabberDeviceTest, TenMinutesOfListeningLeaveTheDeviceNoRecordingOfItsOwn)
{
	FAudioFrameGrabber* Listener = FAudioFrameGrabber::GetAudioListener(nullptr);
	Listener->Start();
	Device->AddSource(MakeShared<FToneSource>(440.f, 0.5f, nullptr));
	// 28,800,000 frames / 1024 = 28125 buffers, with no remainder.
	const int32 Buffers = 10 * 60 * 48000 / 1024;
	int32 Delivered = 0;
	FCapturedAudioPacket Packet;
	for (int32 Done = 0; Done < Buffers; Done += 500)
	{
		// Rendered in batches of 500, the last one 125, and drained after each, so the queue never
		// has to hold the ten minutes at once.
		Device->RenderBuffers(FMath::Min(500, Buffers - Done));
		while (Listener->Pop(Packet)) ++Delivered;
	}
	EXPECT_EQ(Delivered, Buffers);
	// Relies on the last, failed Pop leaving the previously popped packet in place.
	EXPECT_EQ(Packet.Buffer.GetNumSamples(), 2048);
	EXPECT_FALSE(Device->IsRecording(nullptr));
	EXPECT_EQ(Device->GetNumRecordedSamples(nullptr), 0);
	Listener->Stop();
}

TEST_F(AudioFrameGrabberDeviceTest, EachRecordingHearsOnlyItsOwnSubmixOnce)
{
	USoundSubmix* A = MakeSubmix(TEXT("SubmixA"));
	USoundSubmix* B = MakeSubmix(TEXT("SubmixB"));
	Device->AddSource(MakeShared<FToneSource>(440.f, 0.2f, A));
	Device->AddSource(MakeShared<FToneSource>(440.f, 0.6f, B));

	FAudioFrameGrabber* Listener = FAudioFrameGrabber::GetAudioListener(A);
	Listener->Start();
	Device->RenderBuffers(2);
	TArray<float> First = Peaks(Listener);
	ASSERT_EQ(First.Num(), 2);
	EXPECT_NEAR(First[1], 0.2f, 0.01f);
	Listener->Stop();

	// Returns the same object as Listener, now aimed at B, which is why the packets below are
	// still read through Listener.
	FAudioFrameGrabber::GetAudioListener(B)->Start();
	EXPECT_EQ(Device->GetNumListeners(A), 0);
	EXPECT_EQ(Device->GetNumListeners(B), 1);
	Device->RenderBuffers(3);
	TArray<float> Second = Peaks(Listener);
	ASSERT_EQ(Second.Num(), 3);
	// The peak separates the sources: sound from A alone would show 0.2.
	for (float Peak : Second) EXPECT_NEAR(Peak, 0.6f, 0.01f);
	Listener->Stop();

	// Starting again on the same submix keeps one registration.
	Listener->Start();
	Listener->Start();
	EXPECT_EQ(Device->GetNumListeners(B), 1);
	Device->RenderBuffers(1);
	EXPECT_EQ(Peaks(Listener).Num(), 1);
	Listener->Stop();
	A->RemoveFromRoot();
	B->RemoveFromRoot();
}
