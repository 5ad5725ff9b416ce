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
#include "Mp4Reader.h"
#include "RHI.h"
#include "RuntimeVideoEncoder.h"
#include "VarivuvUvavoDuvevedeSettings.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

class FRuntimeVideoEncoderTestAccess
{
public:
	static int32 Width(const FRuntimeVideoEncoder& E) { return E.Width; }
	static int32 Height(const FRuntimeVideoEncoder& E) { return E.Height; }
	static int32 FrameRate(const FRuntimeVideoEncoder& E) { return E.FrameRate; }
	static int32 AudioSampleRate(const FRuntimeVideoEncoder& E) { return E.AudioSampleRate; }
	static bool LastSecondsMode(const FRuntimeVideoEncoder& E) { return E.bLastSecondsMode.load() != 0; }
	static bool OpenPending(const FRuntimeVideoEncoder& E) { return E.bOpenPending; }
	static float VideoWindow(const FRuntimeVideoEncoder& E) { return E.VideoRing.GetWindowSeconds(); }
	static uint32 VideoCapacity(const FRuntimeVideoEncoder& E) { return E.VideoRing.Capacity(); }
	static uint32 AudioCapacity(const FRuntimeVideoEncoder& E) { return E.AudioRing.Capacity(); }
	static uint32 VideoQueued(const FRuntimeVideoEncoder& E) { return E.VideoRing.Num(); }
	static bool ThreadAlive(const FRuntimeVideoEncoder& E) { return E.Thread != nullptr; }
	static int32 FramesWritten(const FRuntimeVideoEncoder& E) { return E.FramesWritten; }
	static void SetFrameRate(FRuntimeVideoEncoder& E, int32 Rate) { E.FrameRate = Rate; }
	static void SetSettings(FRuntimeVideoEncoder& E, const FRuntimeEncoderSettings& S) { E.Settings = S; }
	// Configures the writer directly, as a ring write-out does, so that writer operations can run on the test's thread.
	static void Configure(FRuntimeVideoEncoder& E, int32 W, int32 H, int32 Fps, bool bFrameRateIndependent, bool bAudio,
		int32 Rate, const FString& Path, const FRuntimeEncoderSettings& S = FRuntimeEncoderSettings())
	{
		E.Width = W;
		E.Height = H;
		E.FrameRate = Fps;
		E.bFrameRateIndependent = bFrameRateIndependent;
		E.bEnableAudio = bAudio;
		E.AudioSampleRate = Rate;
		E.OutputPath = Path;
		E.Settings = S;
	}
	static bool Open(FRuntimeVideoEncoder& E) { return E.TryOpenWriter(); }
	static void Prepare(FRuntimeVideoEncoder& E) { E.PrepareI420Buffer(); }
	static bool WriteVideo(FRuntimeVideoEncoder& E, const FCapturedVideoFrame& F) { return E.WriteVideo(F); }
	static bool WriteAudio(FRuntimeVideoEncoder& E, const FCapturedAudioPacket& P) { return E.WriteAudio(P); }
	static void Finalize(FRuntimeVideoEncoder& E) { E.Finalize(); }
	static void Release(FRuntimeVideoEncoder& E) { E.ReleaseWriter(); }
	static bool WriterOpen(const FRuntimeVideoEncoder& E) { return E.bWriterOpen.load() != 0; }
	// The operating system's id of the encoder thread (0 before it has started or after it ended).
	static uint32 ThreadId(const FRuntimeVideoEncoder& E) { return E.Thread ? E.Thread->GetThreadID() : 0; }
};

// CPU time that one thread of this process has run, in seconds, by the scheduler's own count; -1 when unknown.
inline double ThreadCpuSeconds(uint32 ThreadId)
{
	const std::string Path = "/proc/self/task/" + std::to_string(ThreadId) + "/schedstat";
	FILE* File = std::fopen(Path.c_str(), "r");
	if (!File) return -1;
	unsigned long long Nanoseconds = 0;
	const bool bRead = std::fscanf(File, "%llu", &Nanoseconds) == 1;
	std::fclose(File);
	return bRead ? double(Nanoseconds) * 1e-9 : -1;
}

class FMediaFoundationVideoEncoderTestAccess
{
public:
	static int64 AudioSampleTime(const FMediaFoundationVideoEncoder& E) { return E.AudioSampleTime; }
	static int64 VideoSampleTime(const FMediaFoundationVideoEncoder& E) { return E.VideoSampleTime; }
	static bool HoldsMediaObjects(const FMediaFoundationVideoEncoder& E)
	{
		return E.SinkWriter || E.VideoInputType || E.VideoOutputType || E.AudioInputType || E.AudioOutputType;
	}
};

using FTestAccess = FRuntimeVideoEncoderTestAccess;

// A frame of solid colour with a moving bar, so that the encoder has something to code.
inline FCapturedVideoFrame MakeFrame(int32 W, int32 H, int64 Timestamp, int32 Index = 0)
{
	FCapturedVideoFrame Frame;
	Frame.Width = W;
	Frame.Height = H;
	Frame.Timestamp = Timestamp;
	Frame.PixelFormat = 2;
	Frame.Pixels.SetNumUninitialized(W * H * 4);
	uint8* P = Frame.Pixels.GetData();
	for (int32 Y = 0; Y < H; ++Y)
	{
		for (int32 X = 0; X < W; ++X)
		{
			const bool bBar = ((X + Index * 4) % W) < W / 8;
			uint8* Px = P + (int64(Y) * W + X) * 4;
			Px[0] = bBar ? 255 : uint8(X * 255 / W);
			Px[1] = bBar ? 255 : uint8(Y * 255 / H);
			Px[2] = uint8(Index * 7);
			Px[3] = 255;
		}
	}
	return Frame;
}

inline FCapturedAudioPacket MakePacket(int32 Frames, int32 Channels, int32 Rate, int64 Timestamp, float Value = -2.f)
{
	TArray<float> Samples;
	Samples.SetNumUninitialized(Frames * Channels);
	for (int32 I = 0; I < Frames * Channels; ++I)
	{
		Samples[I] = Value > -1.5f ? Value : 0.25f * std::sin(float(I / Channels) * 0.05f);
	}
	FCapturedAudioPacket Packet;
	Packet.Buffer.CopyPCMData(Samples.GetData(), Samples.Num(), Channels, Rate);
	Packet.Timestamp = Timestamp;
	return Packet;
}

inline std::string ToStd(const FString& S) { return std::string(TCHAR_TO_UTF8(*S)); }

inline bool WaitFor(const std::function<bool()>& Condition, double Seconds = 20.0)
{
	const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	while (std::chrono::steady_clock::now() < End)
	{
		if (Condition()) return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return Condition();
}

// Boots the engine (for the main audio device and the settings) and clears the stand-in's seams.
class FEncoderTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Engine = MakeUnique<FScopedTestEngine>();
		FAudioDeviceTestHooks::SetMainDeviceAvailable(true);
		FAudioDeviceTestHooks::SetMainDeviceSampleRate(48000);
		FMFSinkWriterTestHooks::Reset();
		GRHIAdapterName = TEXT("NVIDIA GeForce RTX 4080");
		ConfiguredMaxSeconds = RecorderSettings()->MaxLastSecondsToRecord;
		Scratch = MakeUnique<FScratchFolder>("zorva-encoder");
		Folder = FString(UTF8_TO_TCHAR(Scratch->String().c_str())) + TEXT("/");
	}
	void TearDown() override
	{
		FMFSinkWriterTestHooks::Reset();
		// Tests change the largest window; the next test in this process starts from the configured one.
		RecorderSettings()->MaxLastSecondsToRecord = ConfiguredMaxSeconds;
		Engine.reset();
		Scratch.reset();
	}

	UVarivuvUvavoDuvevedeSettings* RecorderSettings() { return GetMutableDefault<UVarivuvUvavoDuvevedeSettings>(); }

	TUniquePtr<FScopedTestEngine> Engine;
	TUniquePtr<FScratchFolder> Scratch;
	float ConfiguredMaxSeconds = 0.f;
	// The scratch folder's path, ending in "/".
	FString Folder;
};
