// FRuntimeVideoEncoder: the encoder core. The pump thread pushes frames and packets into two rings; the thread
// "RuntimeEncoderThread" takes them out and hands them to the writer operations of the concrete encoder.
#pragma once

#include "CoreMinimal.h"
#include "CapturedAudioPacket.h"
#include "CapturedVideoFrame.h"
#include "EvenSize.h"
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "IRuntimeVideoEncoder.h"
#include "RuntimeEncoderSettings.h"
#include "Templates/UniquePtr.h"
#include "TimedRing.h"

#include <atomic>

class FRuntimeVideoEncoder : public FRunnable, public IRuntimeVideoEncoder
{
public:
	// Thread results, also the 32-bit patterns of -1, -2 and -3.
	static constexpr uint32 ResultOk = 0;
	static constexpr uint32 ResultOpenFailed = uint32(-1);
	static constexpr uint32 ResultVideoFailed = uint32(-2);
	static constexpr uint32 ResultAudioFailed = uint32(-3);

	virtual ~FRuntimeVideoEncoder() override;

	// The largest picture H.264 encodes (level 6.2): each side at most 8192 pixels and at most 139264
	// macroblocks of 16 x 16 pixels in a frame. Sizes below 1 are not encodable either.
	static constexpr int32 MaxEncodableSide = 8192;
	static constexpr int64 MaxEncodableMacroblocks = 139264;
	static bool IsEncodableSize(int32 InWidth, int32 InHeight)
	{
		return InWidth >= 1 && InHeight >= 1 && InWidth <= MaxEncodableSide && InHeight <= MaxEncodableSide &&
			((int64(InWidth) + 15) / 16) * ((int64(InHeight) + 15) / 16) <= MaxEncodableMacroblocks;
	}
	// Whether frames of Size can be encoded once rounded down to even, as recorded frames are.
	static bool IsEncodableFrameSize(FIntPoint Size) { return IsEncodableSize(RoundDownToEven(Size.X), RoundDownToEven(Size.Y)); }
	// Bytes of one I420 frame of the given size.
	static int64 I420Bytes(int32 InWidth, int32 InHeight) { return int64(InWidth) * InHeight * 3 / 2; }

	// FRunnable, run on "RuntimeEncoderThread".
	virtual bool Init() override { return true; }
	virtual uint32 Run() override { return EncoderRun(); }

	// IRuntimeVideoEncoder
	virtual bool SetupEncoder(int32 InWidth, int32 InHeight, int32 TargetFPS, const FRuntimeEncoderSettings& InSettings,
		bool bInFrameRateIndependent, bool bInEnableAudio, float InLastSecondsToRecord,
		const FString& OutFilename) override;
	virtual bool StartEncoder() override;
	virtual bool StopEncoder() override;
	virtual bool IsRunning() const override { return bRunning.load() != 0; }
	virtual bool IsFinished() const override { return bFinished.load() != 0; }
	virtual void SetPaused(bool Paused) override { bPaused.exchange(Paused ? 1 : 0); }
	virtual void PushVideoFrame(FCapturedVideoFrame& Frame) override;
	virtual void PushAudio(const FCapturedAudioPacket& Packet) override;
	virtual FString GetOutputPath() const override { return OutputPath; }
	virtual bool EncodeRingBufferToFile(const FString& OutputBasePath) override;

protected:
	// Starts the encoder thread; it waits for its first wake-up before it calls any writer operation.
	FRuntimeVideoEncoder();

	// Writer operations, called on the encoder thread (or on the caller's thread for the second encoder of a
	// ring write-out), one at a time.
	// Opens the output once Width and Height are final. True: writes may follow.
	virtual bool OpenWriter() = 0;
	// Releases whatever the writer holds; harmless when nothing is open, also when called twice.
	virtual void CloseWriter() = 0;
	// Converts the frame into I420Buffer (through the planes and strides) and writes it.
	virtual bool WriteVideo(const FCapturedVideoFrame& Frame) = 0;
	virtual bool WriteAudio(const FCapturedAudioPacket& Packet) = 0;
	// Completes the file; called once at a normal end when at least one frame was written.
	virtual void Finalize() = 0;
	// False: audio is neither queued nor written.
	virtual bool HasAudioSupport() const { return true; }

	// Opens the writer; on failure closes it again and frees the staging buffer.
	bool TryOpenWriter();
	void ReleaseWriter();
	// Sizes I420Buffer and its planes once per opening of the writer; nothing for a size H.264 cannot encode.
	void PrepareI420Buffer();

	// Ends the thread of an encoder whose recording never ran its normal stop.
	void EndThread();

	uint32 EncoderRun();
	uint32 DrainQueues();

	int32 Width = 0;
	int32 Height = 0;
	// Frames per second, at least 1 after set-up.
	int32 FrameRate = 0;
	FRuntimeEncoderSettings Settings;
	// Samples are timed by count at FrameRate instead of by their capture timestamps.
	bool bFrameRateIndependent = false;
	bool bEnableAudio = false;
	// Hz of the main audio device (44100 or 48000 after a set-up with audio; -1 when there is no device).
	int32 AudioSampleRate = 0;
	float LastSecondsToRecord = 0.f;
	// Absolute, ending in ".mp4".
	FString OutputPath;

	// Flags: written with an exchange, read with a load; 0 is false.
	// Pushes are accepted and the thread drains.
	std::atomic<int32> bRunning{0};
	// A stop has begun; pushes are refused.
	std::atomic<int32> bStopping{0};
	// The thread ended on a failure.
	std::atomic<int32> bFinished{0};
	// Only the last LastSecondsToRecord seconds are kept; pushes do not wake the thread and timestamps are
	// rebased to the first item taken.
	std::atomic<int32> bLastSecondsMode{0};
	std::atomic<int32> bPaused{0};

	TTimedRing<FCapturedVideoFrame> VideoRing;
	TTimedRing<FCapturedAudioPacket> AudioRing;

	// 100-ns timestamps of the first frame and packet taken in last-seconds mode (-1: none yet). Encoder thread.
	int64 VideoBaseTimestamp = 0;
	int64 AudioBaseTimestamp = 0;
	int32 FramesWritten = 0;

	// One I420 frame for the writer to convert into: Y, then U, then V.
	int32 StrideY = 0;
	int32 StrideU = 0;
	int32 StrideV = 0;
	uint8* PlaneY = nullptr;
	uint8* PlaneU = nullptr;
	uint8* PlaneV = nullptr;
	TArray<uint8> I420Buffer;

	// OpenWriter succeeded and CloseWriter has not run since.
	std::atomic<int32> bWriterOpen{0};
	// Set-up succeeded; the writer opens on the first video frame.
	bool bOpenPending = false;

	FRunnableThread* Thread = nullptr;
	// What the thread runs: EncoderRun, reached without a virtual call.
	TUniquePtr<FRunnable> ThreadBody;
	// Auto-reset: one trigger releases one wait, and a trigger with no waiter stays pending. Pushes (outside the
	// last-seconds mode) and the stop trigger it; the thread waits on it whenever both rings are empty.
	FEvent* WakeEvent = nullptr;
	// EncoderRun returns at its next check.
	std::atomic<int32> bExitRequested{0};
	// Serialises StartEncoder and StopEncoder.
	FCriticalSection CriticalSection;
};
