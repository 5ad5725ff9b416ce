/*
 * Reads a recorded file back into plain values that tests can compare. It first copies each
 * stream's codec parameters, then walks the packets to gather times and durations, and finally
 * works out each stream's span. Every time is converted from its stream's time base to 100 ns
 * units.
 */
#include "Mp4Reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <limits>

FMp4File ReadMp4(const std::string& Path)
{
	av_log_set_level(AV_LOG_QUIET);
	FMp4File File;
	AVFormatContext* Format = nullptr;
	// On failure FFmpeg frees the context itself, so there is nothing to close. The caller gets
	// bOpened false and no streams.
	if (avformat_open_input(&Format, Path.c_str(), nullptr, nullptr) < 0) return File;
	if (avformat_find_stream_info(Format, nullptr) < 0)
	{
		avformat_close_input(&Format);
		return File;
	}
	File.bOpened = true;
	for (unsigned I = 0; I < Format->nb_streams; ++I)
	{
		const AVCodecParameters* P = Format->streams[I]->codecpar;
		FMp4Stream S;
		S.Type = P->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : (P->codec_type == AVMEDIA_TYPE_AUDIO ? "audio" : "other");
		S.Codec = avcodec_get_name(P->codec_id);
		S.Profile = P->profile;
		S.Width = P->width;
		S.Height = P->height;
		S.SampleRate = P->sample_rate;
		S.Channels = P->ch_layout.nb_channels;
		S.bFullRange = P->color_range == AVCOL_RANGE_JPEG;
		S.bBT709 = P->color_primaries == AVCOL_PRI_BT709 && P->color_space == AVCOL_SPC_BT709 && P->color_trc == AVCOL_TRC_BT709;
		// One entry per container stream, in the same order, because the packet loop indexes this
		// array by stream_index.
		File.Streams.push_back(S);
	}
	// Starting at the opposite extremes lets the first packet replace both values.
	std::vector<int64_t> First(Format->nb_streams, std::numeric_limits<int64_t>::max());
	std::vector<int64_t> Last(Format->nb_streams, std::numeric_limits<int64_t>::min());
	AVPacket* Packet = av_packet_alloc();
	while (av_read_frame(Format, Packet) >= 0)
	{
		// Encoder priming before the edit list's start is not presented.
		if (Packet->flags & AV_PKT_FLAG_DISCARD)
		{
			av_packet_unref(Packet);
			continue;
		}
		const AVRational Tb = Format->streams[Packet->stream_index]->time_base;
		FMp4Stream& S = File.Streams[Packet->stream_index];
		// In a 1/90000 time base, for example, a pts of 3000 becomes 333333.
		const int64_t Time = av_rescale_q(Packet->pts, Tb, AVRational{1, 10000000});
		const int64_t Duration = av_rescale_q(Packet->duration, Tb, AVRational{1, 10000000});
		++S.Packets;
		S.Times.push_back(Time);
		S.Durations.push_back(Duration);
		// Packets arrive in decode order, so with B-frames the first one read need not be the
		// earliest shown.
		First[Packet->stream_index] = std::min(First[Packet->stream_index], Time);
		Last[Packet->stream_index] = std::max(Last[Packet->stream_index], Time + Duration);
		av_packet_unref(Packet);
	}
	av_packet_free(&Packet);
	for (size_t I = 0; I < File.Streams.size(); ++I)
	{
		const AVStream* Stream = Format->streams[I];
		if (Stream->duration > 0 && Stream->duration != AV_NOPTS_VALUE)
		{
			File.Streams[I].Span = av_rescale_q(Stream->duration, Stream->time_base, AVRational{1, 10000000});
		}
		else if (File.Streams[I].Packets > 0)
		{
			// Used when the container gives no duration: from the earliest start to the latest
			// end. A stream without packets keeps 0.
			File.Streams[I].Span = Last[I] - First[I];
		}
		// Puts Times in presentation order. Durations stays in decode order, so equal indices may
		// belong to different packets.
		std::sort(File.Streams[I].Times.begin(), File.Streams[I].Times.end());
	}
	avformat_close_input(&Format);
	return File;
}
