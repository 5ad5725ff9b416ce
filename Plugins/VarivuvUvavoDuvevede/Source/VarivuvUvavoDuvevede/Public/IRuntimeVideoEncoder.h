// The control interface through which the recorder drives an encoder for one recording.
#pragma once

#include "CoreMinimal.h"
#include "RuntimeEncoderSettings.h"

struct FCapturedVideoFrame;
struct FCapturedAudioPacket;

class IRuntimeVideoEncoder
{
public:
	virtual ~IRuntimeVideoEncoder() = default;

	// Game thread, before StartEncoder. Stores the recording's parameters, resolves the output path, sets the
	// last-seconds window, checks the audio device and prepares the output folder. True when the recording can
	// begin.
	virtual bool SetupEncoder(int32 Width, int32 Height, int32 TargetFPS, const FRuntimeEncoderSettings& Settings,
		bool bFrameRateIndependent, bool bEnableAudio, float LastSecondsToRecord, const FString& OutFilename) = 0;
	// Game thread. Pushes are accepted from here on. Always true.
	virtual bool StartEncoder() = 0;
	// Pump thread. Ends the recording and the encoder thread. Always true.
	virtual bool StopEncoder() = 0;
	virtual bool IsRunning() const = 0;
	// True once the encoder thread has ended on a failure.
	virtual bool IsFinished() const = 0;
	// While paused the encoder thread takes nothing from the rings.
	virtual void SetPaused(bool Paused) = 0;
	// Pump thread. An accepted frame gives up its pixels to the ring.
	virtual void PushVideoFrame(FCapturedVideoFrame& Frame) = 0;
	// Pump thread. The packet is copied.
	virtual void PushAudio(const FCapturedAudioPacket& Packet) = 0;
	virtual FString GetOutputPath() const = 0;
	// Game thread. Writes every frame now in the video ring to a file of its own; the ring is emptied.
	virtual bool EncodeRingBufferToFile(const FString& OutputBasePath) = 0;
};
