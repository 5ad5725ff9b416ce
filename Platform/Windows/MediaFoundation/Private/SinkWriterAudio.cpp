/*
 * Cuts interleaved 16-bit audio into planar float frames for the encoder. Append queues samples in
 * Pending, and Encode takes frames off its front and passes them to Send. PendingPts advances with
 * each frame, so it stays the time of the first queued sample.
 */
#include "SinkWriterAudio.h"


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <algorithm>

void FAudioFramer::Configure(int32 InChannels, int32 InSampleRate, int32 InFrameSize)
{
	Channels = InChannels;
	SampleRate = InSampleRate;
	FrameSize = InFrameSize > 0 ? InFrameSize : 1024;
}

void FAudioFramer::Append(int64 Pts, const int16* Samples, size_t Count)
{
	if (!bStarted)
	{
		PendingPts = Pts;
		bStarted = true;
	}
	const int64 Expected = PendingPts + int64(Pending.size()) / Channels;
	// With a frame size of 1024 and 2048 expected, a packet at 3000 is joined on directly, while
	// one at 3100 first gets 1052 samples of silence per channel.
	if (Pts > Expected + FrameSize)
	{
		Pending.insert(Pending.end(), size_t(Pts - Expected) * Channels, int16(0));
	}
	Pending.insert(Pending.end(), Samples, Samples + Count / Channels * Channels);
}

HRESULT FAudioFramer::Encode(AVCodecContext* Codec, bool bFlushPartial, const FSend& Send)
{
	while (int32(Pending.size()) / Channels >= FrameSize || (bFlushPartial && !Pending.empty()))
	{
		const int Count = std::min<int>(FrameSize, int(Pending.size()) / Channels);
		if (Count <= 0)
		{
			Pending.clear();
			break;
		}
		AVFrame* Frame = av_frame_alloc();
		Frame->nb_samples = Count;
		Frame->format = AV_SAMPLE_FMT_FLTP;
		Frame->sample_rate = SampleRate;
		av_channel_layout_copy(&Frame->ch_layout, &Codec->ch_layout);
		if (av_frame_get_buffer(Frame, 0) < 0)
		{
			av_frame_free(&Frame);
			return E_OUTOFMEMORY;
		}
		for (int Channel = 0; Channel < Channels; ++Channel)
		{
			float* Out = reinterpret_cast<float*>(Frame->data[Channel]);
			// Dividing by 32768 maps the 16-bit range to -1 up to just below 1.
			for (int I = 0; I < Count; ++I) Out[I] = float(Pending[size_t(I) * Channels + Channel]) / 32768.f;
		}
		Frame->pts = PendingPts;
		PendingPts += Count;
		Pending.erase(Pending.begin(), Pending.begin() + size_t(Count) * Channels);
		const HRESULT Hr = Send(Frame);
		av_frame_free(&Frame);
		if (FAILED(Hr)) return Hr;
	}
	return S_OK;
}
