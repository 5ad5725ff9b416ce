// Shared pieces of the encoder tests: frames and packets, a scratch folder, and access to the encoders' state.
#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "AudioDevice.h"
#include "BufferOnlyVideoEncoder.h"
#include "CapturedAudioPacket.h"
#include "CapturedVideoFrame.h"
#include "LaunchEngineLoop.h"
#include "MFSinkWriterTestHooks.h"
#include "MediaFoundationVideoEncoder.h"
#include "PrivateAccess.h"
#include "Mp4Reader.h"
#include "RHI.h"
#include "RuntimeVideoEncoder.h"
#include "VarivuvUvavoDuvevedeSettings.h"

#include "TestFolders.h"
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// The encoders' own state, reached from the tests only.
ZORVA_PRIVATE_MEMBER(FEncoderWidth, FRuntimeVideoEncoder, Width, int32);
// Each entry ties a tag type to one private member, and Member(Tag()) gives the pointer to member
// that the helpers below apply with ".*". The class, name and type must match the member's
// declaration exactly, so a renamed or retyped field has to be changed here as well.
ZORVA_PRIVATE_MEMBER(FEncoderHeight, FRuntimeVideoEncoder, Height, int32);
ZORVA_PRIVATE_MEMBER(FEncoderFrameRate, FRuntimeVideoEncoder, FrameRate, int32);
ZORVA_PRIVATE_MEMBER(FEncoderSettings, FRuntimeVideoEncoder, Settings, FRuntimeEncoderSettings);
ZORVA_PRIVATE_MEMBER(FEncoderFrameRateIndependent, FRuntimeVideoEncoder, bFrameRateIndependent, bool);
ZORVA_PRIVATE_MEMBER(FEncoderEnableAudio, FRuntimeVideoEncoder, bEnableAudio, bool);
ZORVA_PRIVATE_MEMBER(FEncoderAudioSampleRate, FRuntimeVideoEncoder, AudioSampleRate, int32);
ZORVA_PRIVATE_MEMBER(FEncoderOutputPath, FRuntimeVideoEncoder, OutputPath, FString);
ZORVA_PRIVATE_MEMBER(FEncoderLastSecondsMode, FRuntimeVideoEncoder, bLastSecondsMode, std::atomic<int32>);
ZORVA_PRIVATE_MEMBER(FEncoderOpenPending, FRuntimeVideoEncoder, bOpenPending, bool);
ZORVA_PRIVATE_MEMBER(FEncoderVideoRing, FRuntimeVideoEncoder, VideoRing, TTimedRing<FCapturedVideoFrame>);
ZORVA_PRIVATE_MEMBER(FEncoderAudioRing, FRuntimeVideoEncoder, AudioRing, TTimedRing<FCapturedAudioPacket>);
ZORVA_PRIVATE_MEMBER(FEncoderThread, FRuntimeVideoEncoder, Thread, FRunnableThread*);
ZORVA_PRIVATE_MEMBER(FEncoderFramesWritten, FRuntimeVideoEncoder, FramesWritten, int32);
ZORVA_PRIVATE_MEMBER(FEncoderWriterOpen, FRuntimeVideoEncoder, bWriterOpen, std::atomic<int32>);
// A function type in the last place makes the entry a pointer to a member function, which needs
// the form (E.*Member(Tag()))(arguments), with the outer brackets.
ZORVA_PRIVATE_MEMBER(FEncoderTryOpenWriter, FRuntimeVideoEncoder, TryOpenWriter, bool());
ZORVA_PRIVATE_MEMBER(FEncoderPrepareI420Buffer, FRuntimeVideoEncoder, PrepareI420Buffer, void());
ZORVA_PRIVATE_MEMBER(FEncoderWriteVideo, FRuntimeVideoEncoder, WriteVideo, bool(const FCapturedVideoFrame&));
ZORVA_PRIVATE_MEMBER(FEncoderWriteAudio, FRuntimeVideoEncoder, WriteAudio, bool(const FCapturedAudioPacket&));
ZORVA_PRIVATE_MEMBER(FEncoderFinalize, FRuntimeVideoEncoder, Finalize, void());
ZORVA_PRIVATE_MEMBER(FEncoderReleaseWriter, FRuntimeVideoEncoder, ReleaseWriter, void());
ZORVA_PRIVATE_MEMBER(FWriterAudioSampleTime, FMediaFoundationVideoEncoder, AudioSampleTime, int64);
ZORVA_PRIVATE_MEMBER(FWriterVideoSampleTime, FMediaFoundationVideoEncoder, VideoSampleTime, int64);
ZORVA_PRIVATE_MEMBER(FWriterSinkWriter, FMediaFoundationVideoEncoder, SinkWriter, IMFSinkWriter*);
ZORVA_PRIVATE_MEMBER(FWriterVideoInputType, FMediaFoundationVideoEncoder, VideoInputType, IMFMediaType*);
ZORVA_PRIVATE_MEMBER(FWriterVideoOutputType, FMediaFoundationVideoEncoder, VideoOutputType, IMFMediaType*);
ZORVA_PRIVATE_MEMBER(FWriterAudioInputType, FMediaFoundationVideoEncoder, AudioInputType, IMFMediaType*);
ZORVA_PRIVATE_MEMBER(FWriterAudioOutputType, FMediaFoundationVideoEncoder, AudioOutputType, IMFMediaType*);

// Static wrappers keep the tags out of the tests. Fields declared atomic are loaded; the others
// are read plainly, with no lock taken here.
class FRuntimeVideoEncoderTestAccess
{
public:
	static int32 Width(const FRuntimeVideoEncoder& E) { return E.*Member(FEncoderWidth()); }
	static int32 Height(const FRuntimeVideoEncoder& E) { return E.*Member(FEncoderHeight()); }
	static int32 FrameRate(const FRuntimeVideoEncoder& E) { return E.*Member(FEncoderFrameRate()); }
	static int32 AudioSampleRate(const FRuntimeVideoEncoder& E) { return E.*Member(FEncoderAudioSampleRate()); }
	static bool LastSecondsMode(const FRuntimeVideoEncoder& E) { return (E.*Member(FEncoderLastSecondsMode())).load() != 0; }
	static bool OpenPending(const FRuntimeVideoEncoder& E) { return E.*Member(FEncoderOpenPending()); }
	static float VideoWindow(const FRuntimeVideoEncoder& E) { return (E.*Member(FEncoderVideoRing())).GetWindowSeconds(); }
	static uint32 VideoCapacity(const FRuntimeVideoEncoder& E) { return (E.*Member(FEncoderVideoRing())).Capacity(); }
	static uint32 AudioCapacity(const FRuntimeVideoEncoder& E) { return (E.*Member(FEncoderAudioRing())).Capacity(); }
	static uint32 VideoQueued(const FRuntimeVideoEncoder& E) { return (E.*Member(FEncoderVideoRing())).Num(); }
	// Tells whether the encoder still holds a thread object, not whether that thread's function is
	// still running.
	static bool ThreadAlive(const FRuntimeVideoEncoder& E) { return E.*Member(FEncoderThread()) != nullptr; }
	static int32 FramesWritten(const FRuntimeVideoEncoder& E) { return E.*Member(FEncoderFramesWritten()); }
	// Writes the field directly, past the default that SetupEncoder applies, so even a rate of
	// zero arrives unchanged.
	static void SetFrameRate(FRuntimeVideoEncoder& E, int32 Rate) { E.*Member(FEncoderFrameRate()) = Rate; }
	static void SetSettings(FRuntimeVideoEncoder& E, const FRuntimeEncoderSettings& S) { E.*Member(FEncoderSettings()) = S; }
	// Configures the writer directly, so that writer operations can run on the test's thread.
	static void Configure(FRuntimeVideoEncoder& E, int32 W, int32 H, int32 Fps, bool bFrameRateIndependent, bool bAudio,
		int32 Rate, const FString& Path, const FRuntimeEncoderSettings& S = FRuntimeEncoderSettings())
	{
		// These assignments take the place of SetupEncoder, but nothing is checked or completed:
		// the path needs its ending and an existing folder already, and the rate is taken as
		// given. The rings, the pending-open flag and the thread stay as they were.
		E.*Member(FEncoderWidth()) = W;
		E.*Member(FEncoderHeight()) = H;
		E.*Member(FEncoderFrameRate()) = Fps;
		E.*Member(FEncoderFrameRateIndependent()) = bFrameRateIndependent;
		E.*Member(FEncoderEnableAudio()) = bAudio;
		E.*Member(FEncoderAudioSampleRate()) = Rate;
		E.*Member(FEncoderOutputPath()) = Path;
		E.*Member(FEncoderSettings()) = S;
	}
	static bool Open(FRuntimeVideoEncoder& E) { return (E.*Member(FEncoderTryOpenWriter()))(); }
	static void Prepare(FRuntimeVideoEncoder& E) { (E.*Member(FEncoderPrepareI420Buffer()))(); }
	static bool WriteVideo(FRuntimeVideoEncoder& E, const FCapturedVideoFrame& F) { return (E.*Member(FEncoderWriteVideo()))(F); }
	static bool WriteAudio(FRuntimeVideoEncoder& E, const FCapturedAudioPacket& P) { return (E.*Member(FEncoderWriteAudio()))(P); }
	static void Finalize(FRuntimeVideoEncoder& E) { (E.*Member(FEncoderFinalize()))(); }
	static void Release(FRuntimeVideoEncoder& E) { (E.*Member(FEncoderReleaseWriter()))(); }
	static bool WriterOpen(const FRuntimeVideoEncoder& E) { return (E.*Member(FEncoderWriterOpen())).load() != 0; }
	// The operating system's id of the encoder thread (0 before it has started or after it ended).
	static uint32 ThreadId(const FRuntimeVideoEncoder& E)
	{
		// The pointer is read once, so the null test and the call below use the same value.
		const FRunnableThread* Thread = E.*Member(FEncoderThread());
		return Thread ? Thread->GetThreadID() : 0;
	}
};

// CPU time that one thread of this process has run, in seconds, by the scheduler's own count; -1 when unknown.
inline double ThreadCpuSeconds(uint32 ThreadId)
{
	// The first number in this Linux file is the time the thread has spent on a processor, in
	// nanoseconds: 2500000 gives 0.0025 s. The path needs the kernel's thread id, not a library
	// handle.
	const std::string Path = "/proc/self/task/" + std::to_string(ThreadId) + "/schedstat";
	FILE* File = std::fopen(Path.c_str(), "r");
	// The file is absent for an ended thread or an id of 0. The result -1 keeps that apart from a
	// thread that has run for no time.
	if (!File) return -1;
	unsigned long long Nanoseconds = 0;
	const bool bRead = std::fscanf(File, "%llu", &Nanoseconds) == 1;
	std::fclose(File);
	return bRead ? double(Nanoseconds) * 1e-9 : -1;
}

class FMediaFoundationVideoEncoderTestAccess
{
public:
	static int64 AudioSampleTime(const FMediaFoundationVideoEncoder& E) { return E.*Member(FWriterAudioSampleTime()); }
	static int64 VideoSampleTime(const FMediaFoundationVideoEncoder& E) { return E.*Member(FWriterVideoSampleTime()); }
	// One non-null pointer among the five is enough for true, so false means that each has been
	// cleared. A pointer that was released but not set to null would still count as held.
	static bool HoldsMediaObjects(const FMediaFoundationVideoEncoder& E)
	{
		return E.*Member(FWriterSinkWriter()) || E.*Member(FWriterVideoInputType()) || E.*Member(FWriterVideoOutputType()) ||
			E.*Member(FWriterAudioInputType()) || E.*Member(FWriterAudioOutputType());
	}
};

using FTestAccess = FRuntimeVideoEncoderTestAccess;

// An encoder that fails ends its thread: waits for that end, then says whether the encoder reports itself finished.
inline bool WaitUntilFinished(const FRuntimeVideoEncoder& Encoder)
{
	WaitForThreadExit(int(FTestAccess::ThreadId(Encoder)));
	return Encoder.IsFinished();
}

// A frame of solid colour with a moving bar, so that the encoder has something to code.
inline FCapturedVideoFrame MakeFrame(int32 W, int32 H, int64 Timestamp, int32 Index = 0)
{
	FCapturedVideoFrame Frame;
	Frame.Width = W;
	Frame.Height = H;
	Frame.Timestamp = Timestamp;
	Frame.PixelFormat = 2;
	// The memory starts uninitialized, which is fine because the loops write all four bytes of
	// each pixel, with no gap between rows.
	Frame.Pixels.SetNumUninitialized(W * H * 4);
	uint8* P = Frame.Pixels.GetData();
	for (int32 Y = 0; Y < H; ++Y)
	{
		for (int32 X = 0; X < W; ++X)
		{
			// The bar is an eighth of the width and moves four pixels to the left per index,
			// wrapping at the edge. With W = 64 it covers X 0 to 7 at index 0, and 60 to 63 plus 0
			// to 3 at index 1.
			const bool bBar = ((X + Index * 4) % W) < W / 8;
			uint8* Px = P + (int64(Y) * W + X) * 4;
			Px[0] = bBar ? 255 : uint8(X * 255 / W);
			Px[1] = bBar ? 255 : uint8(Y * 255 / H);
			// The cast keeps the low eight bits, so the value wraps: index 37 gives 259, stored as
			// 3.
			Px[2] = uint8(Index * 7);
			Px[3] = 255;
		}
	}
	return Frame;
}

// Value fills the whole packet with one level, for example 0 for silence. The default of -2 lies
// outside the usual range of -1 to 1 and selects a quiet tone instead.
inline FCapturedAudioPacket MakePacket(int32 Frames, int32 Channels, int32 Rate, int64 Timestamp, float Value = -2.f)
{
	TArray<float> Samples;
	Samples.SetNumUninitialized(Frames * Channels);
	for (int32 I = 0; I < Frames * Channels; ++I)
	{
		// Integer division gives the channels of one frame the same sample: in stereo, samples 6
		// and 7 both belong to frame 3. The tone advances 0.05 radians per frame, about 382 Hz at
		// 48000, and restarts at phase zero in each packet, whatever its timestamp.
		Samples[I] = Value > -1.5f ? Value : 0.25f * std::sin(float(I / Channels) * 0.05f);
	}
	FCapturedAudioPacket Packet;
	// The count passed is of samples over all channels, not of frames: 1024 stereo frames give
	// 2048.
	Packet.Buffer.CopyPCMData(Samples.GetData(), Samples.Num(), Channels, Rate);
	Packet.Timestamp = Timestamp;
	return Packet;
}

// The converted text lives only until the end of the expression, so it is copied into the string
// at once.
inline std::string ToStd(const FString& S) { return std::string(TCHAR_TO_UTF8(*S)); }

// Engine frames to step at most while the recorder's threads, which run in real time beside the stepped engine (the
// pump, the encoder, a stop task), catch up: frames of a small target take a fraction of a millisecond, so this is
// a few seconds at worst.
inline constexpr int32 CatchUpFrames = 20000;

// Asks a condition that the encoder's thread makes true and announces to nobody (its rings drained) until it holds,
// within a bound; the asking thread gives way between questions.
inline bool WaitFor(const std::function<bool()>& Condition, double Seconds = 20.0)
{
	const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	while (std::chrono::steady_clock::now() < End)
	{
		if (Condition()) return true;
		std::this_thread::yield();
	}
	return Condition();
}

// Boots the engine (for the main audio device and the settings) and clears the stand-in's seams.
class FEncoderTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The engine comes first, because the settings and the audio device used below depend on
		// it.
		Engine = MakeUnique<FScopedTestEngine>();
		FAudioDeviceTestHooks::SetMainDeviceAvailable(true);
		FAudioDeviceTestHooks::SetMainDeviceSampleRate(48000);
		FMFSinkWriterTestHooks::Reset();
		GRHIAdapterName = TEXT("NVIDIA GeForce RTX 4080");
		// Read before the test body can change it, so that TearDown has the configured value to
		// put back.
		ConfiguredMaxSeconds = RecorderSettings()->MaxLastSecondsToRecord;
		Scratch = MakeUnique<FScratchFolder>("zorva-encoder");
		Folder = FString(UTF8_TO_TCHAR(Scratch->String().c_str())) + TEXT("/");
	}
	void TearDown() override
	{
		FMFSinkWriterTestHooks::Reset();
		// Tests change the largest window; the next test in this process starts from the configured one.
		RecorderSettings()->MaxLastSecondsToRecord = ConfiguredMaxSeconds;
		// The engine goes before the scratch folder, so that nothing it runs can still be using
		// files there when the folder is removed.
		Engine.reset();
		Scratch.reset();
	}

	// This is the class's default object, one for the whole process, so a change reaches encoders
	// built afterwards, in this test or a later one.
	UVarivuvUvavoDuvevedeSettings* RecorderSettings() { return GetMutableDefault<UVarivuvUvavoDuvevedeSettings>(); }

	TUniquePtr<FScopedTestEngine> Engine;
	TUniquePtr<FScratchFolder> Scratch;
	float ConfiguredMaxSeconds = 0.f;
	// The scratch folder's path, ending in "/".
	FString Folder;
};
