// One stream of the sink writer: its FFmpeg encoder, the samples it turns into frames and the packets it writes
// into the container.
#pragma once

#include "SinkWriterAudio.h"
#include "SinkWriterOptions.h"
#include "mfobjects.h"

#include <map>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The HRESULT the writer reports for an FFmpeg error code.
HRESULT HResultFromAvError(int Error);

struct FWriterStream
{
	FStreamTarget Target;
	// Owned by the writer, which frees it.
	AVCodecContext* Codec = nullptr;
	AVStream* Stream = nullptr;
	FAudioFramer Framer;

	// The writer's thread: encodes one sample and writes what comes out into Format.
	HRESULT EncodeSample(AVFormatContext* Format, IMFSample* Sample);
	// Flushes what the encoder holds (for audio, the last partial frame first).
	HRESULT Drain(AVFormatContext* Format);

private:
	HRESULT EncodeVideo(AVFormatContext* Format, IMFSample* Sample, int64 Time);
	// Sends a frame (null: the end of the stream) and writes every packet that comes out.
	HRESULT SendAndWrite(AVFormatContext* Format, const AVFrame* Frame);
	HRESULT WritePacket(AVFormatContext* Format, AVPacket* Packet);

	// Video: the duration of each frame by its pts, until its packet comes out of the encoder.
	std::map<int64, int64> Durations;
	int64 LastPts = INT64_MIN;
};
