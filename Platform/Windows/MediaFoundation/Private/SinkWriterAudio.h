// Audio framing for the AAC encoder: 16-bit samples arrive in packets of any length and leave in whole encoder
// frames. The stream is continuous from its first sample time; a gap of more than one frame is filled with
// silence.
#pragma once

#include "WindowsTypes.h"

#include <functional>
#include <vector>

struct AVCodecContext;
struct AVFrame;

class FAudioFramer
{
public:
	// Sends one frame to the encoder and writes what comes out; a failure ends the framing.
	using FSend = std::function<HRESULT(const AVFrame* Frame)>;

	void Configure(int32 InChannels, int32 InSampleRate, int32 InFrameSize);
	// Interleaved samples whose first sample is at Pts (in samples). Whole frames of channels only.
	void Append(int64 Pts, const int16* Samples, size_t Count);
	// Hands every whole frame to Send; with bFlushPartial the last partial frame as well.
	HRESULT Encode(AVCodecContext* Codec, bool bFlushPartial, const FSend& Send);

	int32 GetChannels() const { return Channels; }
	int32 GetSampleRate() const { return SampleRate; }

private:
	int32 Channels = 2;
	int32 SampleRate = 48000;
	int32 FrameSize = 1024;
	// Interleaved samples waiting for a whole frame, and the pts of the first of them.
	std::vector<int16> Pending;
	int64 PendingPts = -1;
	bool bStarted = false;
};
