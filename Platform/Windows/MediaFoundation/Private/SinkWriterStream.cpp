/*
 * Turns the samples of one stream into encoder frames and writes the resulting packets into the
 * container. Video frames point straight into the locked sample buffer, while audio passes through
 * the framer; both then meet in SendAndWrite, which gives each packet to WritePacket. Times go
 * from 100 ns units to the encoder's time base and finally to the container stream's. Drain comes
 * last, since it puts the encoder into its end-of-stream state.
 */
#include "SinkWriterStream.h"

#include "ComRelease.h"
#include "mferror.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <utility>

namespace
{
constexpr DWORD ERROR_PATH_NOT_FOUND_CODE = 3;
constexpr DWORD ERROR_DISK_FULL_CODE = 112;
constexpr int64 HundredNsPerSecond = 10000000;
constexpr int VideoTimeBase = 90000;

// The contiguous buffer of a sample, locked; unlocked and released with the holder unless handed on.
struct FLockedBuffer
{
	IMFMediaBuffer* Buffer = nullptr;
	BYTE* Data = nullptr;
	DWORD Length = 0;

	HRESULT Lock(IMFSample* Sample)
	{
		if (FAILED(Sample->ConvertToContiguousBuffer(&Buffer))) return E_FAIL;
		if (FAILED(Buffer->Lock(&Data, nullptr, &Length)))
		{
			SafeRelease(Buffer);
			return E_FAIL;
		}
		return S_OK;
	}
	// Clears only the buffer pointer: Data and Length stay readable, and whoever takes the buffer
	// must unlock and release it.
	IMFMediaBuffer* HandOn() { return std::exchange(Buffer, nullptr); }
	~FLockedBuffer()
	{
		if (Buffer)
		{
			Buffer->Unlock();
			Buffer->Release();
		}
	}
};

// FFmpeg calls this when the last reference to the frame's data goes, which can be after
// EncodeVideo has returned.
void UnlockAndRelease(void* Opaque, uint8_t*)
{
	IMFMediaBuffer* Buffer = static_cast<IMFMediaBuffer*>(Opaque);
	Buffer->Unlock();
	Buffer->Release();
}
} // namespace

HRESULT HResultFromAvError(int Error)
{
	switch (Error)
	{
	case AVERROR(ENOSPC):
	case AVERROR(EFBIG):
	case AVERROR(EDQUOT): return HRESULT_FROM_WIN32(ERROR_DISK_FULL_CODE);
	case AVERROR(ENOENT):
	case AVERROR(ENOTDIR): return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND_CODE);
	case AVERROR(EACCES):
	case AVERROR(EPERM):
	case AVERROR(EROFS):
	case AVERROR(EISDIR): return E_ACCESSDENIED;
	case AVERROR(ENOMEM): return E_OUTOFMEMORY;
	default: return E_FAIL;
	}
}

HRESULT FWriterStream::EncodeSample(AVFormatContext* Format, IMFSample* Sample)
{
	LONGLONG Time = 0;
	Sample->GetSampleTime(&Time);
	if (Target.bVideo) return EncodeVideo(Format, Sample, Time);
	FLockedBuffer Locked;
	if (FAILED(Locked.Lock(Sample))) return E_FAIL;
	// The time becomes a sample position (one second at 48000 Hz gives 48000), and the byte length
	// becomes a count of 16-bit values across all channels.
	Framer.Append(av_rescale(Time, Target.SampleRate, HundredNsPerSecond), reinterpret_cast<const int16*>(Locked.Data),
		Locked.Length / sizeof(int16));
	return Framer.Encode(Codec, false, [&](const AVFrame* Frame) { return SendAndWrite(Format, Frame); });
}

HRESULT FWriterStream::Drain(AVFormatContext* Format)
{
	if (!Target.bVideo)
	{
		const HRESULT Hr = Framer.Encode(Codec, true, [&](const AVFrame* Frame) { return SendAndWrite(Format, Frame); });
		if (FAILED(Hr)) return Hr;
	}
	return SendAndWrite(Format, nullptr);
}

HRESULT FWriterStream::EncodeVideo(AVFormatContext* Format, IMFSample* Sample, int64 Time)
{
	LONGLONG Duration = 0;
	if (FAILED(Sample->GetSampleDuration(&Duration))) Duration = 0;
	FLockedBuffer Locked;
	if (FAILED(Locked.Lock(Sample))) return E_FAIL;
	const size_t Luma = size_t(Target.Width) * size_t(Target.Height);
	const size_t Chroma = size_t(Target.Width / 2) * size_t(Target.Height / 2);
	// I420 is a full-size luma plane and two quarter-size chroma planes: 1920x1080 needs 2073600 +
	// 2 x 518400 = 3110400 bytes.
	if (Locked.Length < Luma + 2 * Chroma) return MF_E_BUFFERTOOSMALL;
	// The frame refers to the sample's buffer, which stays locked until the encoder lets go of it.
	AVFrame* Frame = av_frame_alloc();
	Frame->buf[0] = av_buffer_create(Locked.Data, Locked.Length, &UnlockAndRelease, Locked.Buffer, AV_BUFFER_FLAG_READONLY);
	if (!Frame->buf[0])
	{
		av_frame_free(&Frame);
		return E_OUTOFMEMORY;
	}
	// The frame's buffer reference now owns the lock. Until this point, an early return leaves the
	// unlocking to Locked; without the hand-over both would unlock and release.
	Locked.HandOn();
	Frame->format = AV_PIX_FMT_YUV420P;
	Frame->width = Target.Width;
	Frame->height = Target.Height;
	Frame->data[0] = Locked.Data;
	Frame->data[1] = Locked.Data + Luma;
	Frame->data[2] = Locked.Data + Luma + Chroma;
	Frame->linesize[0] = Target.Width;
	Frame->linesize[1] = Target.Width / 2;
	Frame->linesize[2] = Target.Width / 2;
	Frame->color_range = Codec->color_range;
	// Rounds to the nearest tick: 333333 units, one frame at 30 fps, become 3000.
	int64 Pts = av_rescale(Time, VideoTimeBase, HundredNsPerSecond);
	// The encoder needs rising timestamps; two frames within one tick of each other keep their order.
	if (LastPts != INT64_MIN && Pts <= LastPts) Pts = LastPts + 1;
	LastPts = Pts;
	Frame->pts = Pts;
	// Keyed by pts because packets can leave the encoder later than their frames and in another
	// order.
	Durations[Pts] = std::max<int64>(0, av_rescale(Duration, VideoTimeBase, HundredNsPerSecond));
	const HRESULT Hr = SendAndWrite(Format, Frame);
	av_frame_free(&Frame);
	return Hr;
}

HRESULT FWriterStream::SendAndWrite(AVFormatContext* Format, const AVFrame* Frame)
{
	const int Sent = avcodec_send_frame(Codec, Frame);
	// End of file means the encoder was already flushed, so draining again is no failure.
	if (Sent < 0 && Sent != AVERROR_EOF) return E_FAIL;
	AVPacket* Packet = av_packet_alloc();
	HRESULT Hr = S_OK;
	for (;;)
	{
		const int Received = avcodec_receive_packet(Codec, Packet);
		// The encoder wants more input or is fully drained; either way this round ends normally,
		// perhaps without a packet.
		if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF) break;
		if (Received < 0)
		{
			Hr = E_FAIL;
			break;
		}
		Hr = WritePacket(Format, Packet);
		av_packet_unref(Packet);
		if (FAILED(Hr)) break;
	}
	av_packet_free(&Packet);
	return Hr;
}

HRESULT FWriterStream::WritePacket(AVFormatContext* Format, AVPacket* Packet)
{
	if (Target.bVideo)
	{
		// Looked up before the rescale below, as the keys are in the encoder's time base.
		const auto Found = Durations.find(Packet->pts);
		if (Found != Durations.end())
		{
			Packet->duration = Found->second;
			Durations.erase(Found);
		}
	}
	Packet->stream_index = Stream->index;
	av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
	// Takes over the packet's reference and leaves it blank, so the caller's unref does no harm.
	const int Written = av_interleaved_write_frame(Format, Packet);
	return Written < 0 ? HResultFromAvError(Written) : S_OK;
}
