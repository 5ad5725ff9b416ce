/*
 * Builds the list of H.264 encoders that the linked libavcodec can offer, once per process, and
 * hands out references to that one list. Each codec found by iteration gets a class id hashed from
 * its name and the media subtypes that match its pixel formats. Encoders judged to be hardware
 * must also pass a trial opening, and those that do come before the software ones. Logging is
 * configured before the first codec is touched, so the trial openings already follow the chosen
 * log level.
 */
#include "FFmpegH264Encoders.h"

#include "mfapi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <cstdlib>
#include <mutex>

namespace
{
GUID ClsidFromName(const std::string& Name)
{
	// FNV-1a over the name, spread into the GUID's fields; fixed per encoder name across runs.
	uint64 Hash = 1469598103934665603ull;
	// A second hash with its own seed and multiplier fills Data4, since one 64-bit value cannot
	// fill a 128-bit GUID. Both rely on unsigned wrap-around. Changing a constant changes every
	// class id.
	uint64 Second = 1099511628211ull;
	for (char C : Name)
	{
		Hash = (Hash ^ uint8(C)) * 1099511628211ull;
		Second = (Second ^ uint8(C)) * 14695981039346656037ull + 0x9E3779B97F4A7C15ull;
	}
	GUID Id;
	Id.Data1 = uint32(Hash >> 32);
	Id.Data2 = uint16(Hash >> 16);
	// Keeps 12 hash bits and sets the top digit to 4, the version of a random UUID: 0x0ABC becomes
	// 0x4ABC.
	Id.Data3 = uint16((Hash & 0x0FFF) | 0x4000);
	for (int I = 0; I < 8; ++I) Id.Data4[I] = uint8(Second >> (I * 8));
	// Sets the two top bits to binary 10, the standard UUID variant: 0xFF becomes 0xBF.
	Id.Data4[0] = uint8((Id.Data4[0] & 0x3F) | 0x80);
	return Id;
}

// Appends the subtypes for one pixel format. A subtype already in the list is skipped, as BGR0 and
// BGRA both give RGB32; a format without a case adds nothing, so a list can stay empty.
void AddSubtypesFor(AVPixelFormat Format, std::vector<GUID>& Out)
{
	auto Add = [&Out](const GUID& G) {
		for (const GUID& Existing : Out)
			if (Existing == G) return;
		Out.push_back(G);
	};
	switch (Format)
	{
	case AV_PIX_FMT_YUV420P:
	case AV_PIX_FMT_YUVJ420P:
		Add(MFVideoFormat_I420);
		Add(MFVideoFormat_IYUV);
		break;
	case AV_PIX_FMT_NV12: Add(MFVideoFormat_NV12); break;
	case AV_PIX_FMT_YUYV422: Add(MFVideoFormat_YUY2); break;
	case AV_PIX_FMT_UYVY422: Add(MFVideoFormat_UYVY); break;
	case AV_PIX_FMT_BGR0:
	case AV_PIX_FMT_BGRA: Add(MFVideoFormat_RGB32); break;
	default: break;
	}
}

// Opens the encoder on a small picture: hardware encoders fail here where the machine has no such device.
bool CanOpen(const AVCodec* Codec)
{
	AVCodecContext* Context = avcodec_alloc_context3(Codec);
	if (!Context) return false;
	Context->width = 256;
	Context->height = 256;
	Context->time_base = AVRational{1, 30};
	Context->framerate = AVRational{30, 1};
	// An encoder that lists no formats is tried with YUV420P, the same assumption that the list
	// below makes for its subtypes.
	Context->pix_fmt = Codec->pix_fmts ? Codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
	Context->bit_rate = 1000000;
	const bool bOpened = avcodec_open2(Context, Codec, nullptr) >= 0;
	// Needed whether or not the opening succeeded: the context was allocated separately.
	avcodec_free_context(&Context);
	return bOpened;
}
} // namespace

void ConfigureFFmpegLogging()
{
	static std::once_flag Once;
	std::call_once(Once, [] {
		const char* Verbose = std::getenv("ZORVA_MF_VERBOSE");
		av_log_set_level(Verbose && *Verbose ? AV_LOG_INFO : AV_LOG_QUIET);
	});
}

const std::vector<FFFmpegH264Encoder>& GetFFmpegH264Encoders()
{
	// Initialization of a local static runs once even with several threads calling; the vector is
	// not changed afterwards, so the returned reference stays valid.
	static const std::vector<FFFmpegH264Encoder> Encoders = [] {
		ConfigureFFmpegLogging();
		std::vector<FFFmpegH264Encoder> Hardware;
		std::vector<FFFmpegH264Encoder> Software;
		void* Iterator = nullptr;
		while (const AVCodec* Codec = av_codec_iterate(&Iterator))
		{
			if (Codec->id != AV_CODEC_ID_H264 || !av_codec_is_encoder(Codec)) continue;
			FFFmpegH264Encoder Entry;
			Entry.Codec = Codec;
			Entry.Name = Codec->name;
			Entry.LongName = Codec->long_name ? Codec->long_name : Codec->name;
			// FFmpeg marks some hardware wrappers only by their name's suffix.
			const std::string& N = Entry.Name;
			Entry.bHardware = (Codec->capabilities & AV_CODEC_CAP_HARDWARE) != 0 || N.find("_nvenc") != std::string::npos ||
				N.find("_vaapi") != std::string::npos || N.find("_qsv") != std::string::npos ||
				N.find("_amf") != std::string::npos || N.find("_v4l2m2m") != std::string::npos ||
				N.find("_omx") != std::string::npos || N == "nvenc" || N == "nvenc_h264";
			// RGB-input variants are not H.264 encoders a sink writer would pick for YUV input.
			if (N == "libx264rgb") continue;
			Entry.Clsid = ClsidFromName(Entry.Name);
			if (Codec->pix_fmts)
			{
				// The format list has no count; AV_PIX_FMT_NONE ends it.
				for (const AVPixelFormat* F = Codec->pix_fmts; *F != AV_PIX_FMT_NONE; ++F) AddSubtypesFor(*F, Entry.InputSubtypes);
			}
			else
			{
				AddSubtypesFor(AV_PIX_FMT_YUV420P, Entry.InputSubtypes);
			}
			if (Entry.bHardware)
			{
				// An encoder that cannot be opened is left out altogether. Software encoders are
				// listed without this trial.
				if (CanOpen(Codec)) Hardware.push_back(std::move(Entry));
			}
			else
			{
				Software.push_back(std::move(Entry));
			}
		}
		Hardware.insert(Hardware.end(), Software.begin(), Software.end());
		return Hardware;
	}();
	return Encoders;
}
