/*
 * Decodes a finished recording with FFmpeg and reports what a player would find in it: codecs,
 * sizes, frame counts, time spans, the sound's peak and the colours at chosen points of each
 * picture. Packets are read in file order and routed to one video and one audio decoder, whose
 * frames are taken out after each packet and once more when the file ends. Pictures are then put
 * in time order and the spans worked out. A file that cannot be opened gives a result with bOpened
 * unset.
 */
#include "RecordingReadBack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace
{
// Owns its codec context, so pass it by reference. Index -1 matches no packet, and First and End
// start at opposite extremes so that the first decoded frame sets both.
struct FStreamDecoder
{
	AVCodecContext* Context = nullptr;
	int Index = -1;
	double First = 1e300;
	double End = -1e300;
	~FStreamDecoder() { avcodec_free_context(&Context); }
};

bool OpenDecoder(AVFormatContext* Format, int Index, FStreamDecoder& Out)
{
	const AVCodec* Codec = avcodec_find_decoder(Format->streams[Index]->codecpar->codec_id);
	if (!Codec) return false;
	Out.Context = avcodec_alloc_context3(Codec);
	// The parameters carry the codec's setup data, which an MP4 keeps outside the packets; without
	// it H.264 or AAC could not be decoded.
	avcodec_parameters_to_context(Out.Context, Format->streams[Index]->codecpar);
	Out.Index = Index;
	return avcodec_open2(Out.Context, Codec, nullptr) == 0;
}
} // namespace

FReadBackFile ReadRecording(const std::string& Path, const std::vector<std::pair<int, int>>& Points)
{
	FReadBackFile Result;
	AVFormatContext* Format = nullptr;
	// A failed open frees the context itself, so only the later failure has to close it.
	if (avformat_open_input(&Format, Path.c_str(), nullptr, nullptr) != 0) return Result;
	if (avformat_find_stream_info(Format, nullptr) < 0)
	{
		avformat_close_input(&Format);
		return Result;
	}
	Result.bOpened = true;
	FStreamDecoder Video, Audio;
	for (unsigned I = 0; I < Format->nb_streams; ++I)
	{
		const AVCodecParameters* Par = Format->streams[I]->codecpar;
		if (Par->codec_type == AVMEDIA_TYPE_VIDEO && !Result.bHasVideo)
		{
			Result.bHasVideo = OpenDecoder(Format, int(I), Video);
			Result.Video.Codec = avcodec_get_name(Par->codec_id);
			Result.Video.Width = Par->width;
			Result.Video.Height = Par->height;
		}
		else if (Par->codec_type == AVMEDIA_TYPE_AUDIO && !Result.bHasAudio)
		{
			Result.bHasAudio = OpenDecoder(Format, int(I), Audio);
			Result.Audio.Codec = avcodec_get_name(Par->codec_id);
			Result.Audio.SampleRate = Par->sample_rate;
			Result.Audio.Channels = Par->ch_layout.nb_channels;
		}
	}

	AVPacket* Packet = av_packet_alloc();
	AVFrame* Frame = av_frame_alloc();
	SwsContext* Scaler = nullptr;
	std::vector<std::pair<int64_t, std::vector<uint32_t>>> Pictures;
	// Takes out every frame the decoder has ready; the loop ends when it wants more input or is
	// finished.
	auto Drain = [&](FStreamDecoder& D) {
		const AVRational Base = Format->streams[D.Index]->time_base;
		while (avcodec_receive_frame(D.Context, Frame) == 0)
		{
			const int64_t Pts = Frame->best_effort_timestamp;
			const double Start = Pts * av_q2d(Base);
			double Duration = 0;
			if (D.Context->codec_type == AVMEDIA_TYPE_AUDIO)
			{
				Duration = double(Frame->nb_samples) / Frame->sample_rate;
				// The peak leaves out the opening tenth of a second. At 48000 Hz with 1024-sample
				// frames, measuring starts at the sixth, once 5120 samples are counted. The format
				// is planar, so each channel has its own run of floats.
				if (Frame->format == AV_SAMPLE_FMT_FLTP && Result.Audio.AudioSamples > Frame->sample_rate / 10)
				{
					for (int Channel = 0; Channel < Frame->ch_layout.nb_channels; ++Channel)
					{
						const float* Samples = reinterpret_cast<const float*>(Frame->extended_data[Channel]);
						for (int I = 0; I < Frame->nb_samples; ++I) Result.Audio.AudioPeak = std::max(Result.Audio.AudioPeak, std::abs(Samples[I]));
					}
				}
				Result.Audio.AudioSamples += Frame->nb_samples;
				++Result.Audio.Frames;
			}
			else
			{
				// Without a known duration the span ends at the start of the last picture.
				Duration = Frame->pkt_duration > 0 ? Frame->pkt_duration * av_q2d(Base) : 0;
				++Result.Video.Frames;
				// The size stays the same, so only the colour format changes and neighbouring
				// pixels are not blended by scaling.
				Scaler = sws_getCachedContext(Scaler, Frame->width, Frame->height, AVPixelFormat(Frame->format), Frame->width, Frame->height,
					AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
				std::vector<uint8_t> Rgb(size_t(Frame->width) * Frame->height * 3);
				uint8_t* Planes[1] = {Rgb.data()};
				int Strides[1] = {Frame->width * 3};
				sws_scale(Scaler, Frame->data, Frame->linesize, 0, Frame->height, Planes, Strides);
				std::vector<uint32_t> Colours;
				for (const auto& P : Points)
				{
					const int X = std::clamp(P.first, 0, Frame->width - 1), Y = std::clamp(P.second, 0, Frame->height - 1);
					// Rows are packed without padding: point (10, 2) in a picture 320 wide starts
					// at byte (2 * 320 + 10) * 3 = 1950.
					const uint8_t* Px = Rgb.data() + (size_t(Y) * Frame->width + X) * 3;
					Colours.push_back((uint32_t(Px[0]) << 16) | (uint32_t(Px[1]) << 8) | Px[2]);
				}
				Pictures.emplace_back(Pts, std::move(Colours));
			}
			D.First = std::min(D.First, Start);
			D.End = std::max(D.End, Start + Duration);
		}
	};
	while (av_read_frame(Format, Packet) == 0)
	{
		FStreamDecoder* D = Packet->stream_index == Video.Index ? &Video : Packet->stream_index == Audio.Index ? &Audio : nullptr;
		// Draining after each packet keeps room in the decoder, which refuses input while its
		// output waits.
		if (D && D->Context && avcodec_send_packet(D->Context, Packet) == 0) Drain(*D);
		av_packet_unref(Packet);
	}
	for (FStreamDecoder* D : {&Video, &Audio})
	{
		if (!D->Context) continue;
		// A null packet marks the end of input and makes the decoder release the frames it still
		// holds back; without it the last ones would be missing from the counts.
		avcodec_send_packet(D->Context, nullptr);
		Drain(*D);
	}
	std::sort(Pictures.begin(), Pictures.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
	for (auto& P : Pictures) Result.Colours.push_back(std::move(P.second));
	if (Result.Video.Frames > 0)
	{
		// The decoder takes the rate from the stream's own timing information (0 when it declares none).
		Result.Video.DeclaredFrameRate = Video.Context->framerate.den > 0 ? av_q2d(Video.Context->framerate) : 0.0;
		// End includes the last frame's duration, so 30 pictures at 30 per second span 1 second,
		// not 29/30.
		Result.Video.Span = Video.End - Video.First;
		Result.Video.Start = Video.First;
		Result.Video.End = Video.End;
	}
	if (Result.Audio.Frames > 0)
	{
		Result.Audio.Span = Audio.End - Audio.First;
		Result.Audio.Start = Audio.First;
		Result.Audio.End = Audio.End;
	}
	sws_freeContext(Scaler);
	av_frame_free(&Frame);
	av_packet_free(&Packet);
	avformat_close_input(&Format);
	return Result;
}
