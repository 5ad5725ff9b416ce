#include "SinkWriterOptions.h"

#include "codecapi.h"
#include "mfapi.h"
#include "mfreadwrite.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cstdio>
#include <thread>

namespace
{
constexpr int VideoTimeBase = 90000;

UINT32 GetUINT32Or(IMFAttributes* Attributes, REFGUID Key, UINT32 Default)
{
	return Attributes ? MFGetAttributeUINT32(Attributes, Key, Default) : Default;
}

GUID GetGUIDOr(IMFAttributes* Attributes, REFGUID Key)
{
	GUID Value = GUID_NULL;
	if (Attributes) Attributes->GetGUID(Key, &Value);
	return Value;
}

bool IsProgressive(IMFAttributes* Type)
{
	return GetUINT32Or(Type, MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive) == MFVideoInterlace_Progressive;
}
} // namespace

FSinkWriterOptions ReadSinkWriterOptions(IMFAttributes* Attributes)
{
	FSinkWriterOptions Options;
	Options.bThrottle = GetUINT32Or(Attributes, MF_SINK_WRITER_DISABLE_THROTTLING, 0) == 0;
	Options.bHardwareTransforms = GetUINT32Or(Attributes, MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 0) != 0;
	return Options;
}

HRESULT ReadStreamTarget(IMFMediaType* Target, FStreamTarget& Out)
{
	const GUID Major = GetGUIDOr(Target, MF_MT_MAJOR_TYPE);
	const GUID Subtype = GetGUIDOr(Target, MF_MT_SUBTYPE);
	FStreamTarget Stream;
	if (Major == MFMediaType_Video && Subtype == MFVideoFormat_H264)
	{
		Stream.bVideo = true;
		UINT32 W = 0, H = 0;
		if (FAILED(MFGetAttributeSize(Target, MF_MT_FRAME_SIZE, &W, &H)) || W == 0 || H == 0) return MF_E_INVALIDMEDIATYPE;
		const UINT32 Profile = GetUINT32Or(Target, MF_MT_MPEG2_PROFILE, eAVEncH264VProfile_Main);
		if (Profile != eAVEncH264VProfile_Base && Profile != eAVEncH264VProfile_Main && Profile != eAVEncH264VProfile_High)
		{
			return MF_E_INVALIDMEDIATYPE;
		}
		if (!IsProgressive(Target)) return MF_E_INVALIDMEDIATYPE;
		Stream.Width = int32(W);
		Stream.Height = int32(H);
	}
	else if (Major == MFMediaType_Audio && Subtype == MFAudioFormat_AAC)
	{
		const UINT32 Rate = GetUINT32Or(Target, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
		const UINT32 Channels = GetUINT32Or(Target, MF_MT_AUDIO_NUM_CHANNELS, 0);
		const UINT32 Level = GetUINT32Or(Target, MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0x29);
		if ((Rate != 44100 && Rate != 48000) || (Channels != 1 && Channels != 2)) return MF_E_INVALIDMEDIATYPE;
		if (Level < 0x28 || Level > 0x2B) return MF_E_INVALIDMEDIATYPE;
		Stream.SampleRate = int32(Rate);
		Stream.Channels = int32(Channels);
	}
	else
	{
		return MF_E_INVALIDMEDIATYPE;
	}
	Out = Stream;
	return S_OK;
}

HRESULT CheckStreamInput(const FStreamTarget& Target, IMFMediaType* Input)
{
	const GUID Major = GetGUIDOr(Input, MF_MT_MAJOR_TYPE);
	const GUID Subtype = GetGUIDOr(Input, MF_MT_SUBTYPE);
	if (Target.bVideo)
	{
		UINT32 W = 0, H = 0;
		MFGetAttributeSize(Input, MF_MT_FRAME_SIZE, &W, &H);
		const bool bAccepted = Major == MFMediaType_Video && (Subtype == MFVideoFormat_I420 || Subtype == MFVideoFormat_IYUV) &&
			int32(W) == Target.Width && int32(H) == Target.Height && IsProgressive(Input);
		return bAccepted ? S_OK : MF_E_INVALIDMEDIATYPE;
	}
	const bool bAccepted = Major == MFMediaType_Audio && Subtype == MFAudioFormat_PCM &&
		GetUINT32Or(Input, MF_MT_AUDIO_BITS_PER_SAMPLE, 0) == 16 &&
		int32(GetUINT32Or(Input, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0)) == Target.SampleRate &&
		int32(GetUINT32Or(Input, MF_MT_AUDIO_NUM_CHANNELS, 0)) == Target.Channels;
	return bAccepted ? S_OK : MF_E_INVALIDMEDIATYPE;
}

HRESULT ReadVideoEncoderOptions(const FStreamTarget& Stream, IMFMediaType* Target, IMFMediaType* Input,
	IMFAttributes* Parameters, FVideoEncoderOptions& Out)
{
	FVideoEncoderOptions O;
	O.Width = Stream.Width;
	O.Height = Stream.Height;
	MFGetAttributeRatio(Target, MF_MT_FRAME_RATE, &O.RateNumerator, &O.RateDenominator);
	MFGetAttributeRatio(Target, MF_MT_PIXEL_ASPECT_RATIO, &O.AspectNumerator, &O.AspectDenominator);
	if (O.RateNumerator == 0 || O.RateDenominator == 0) return MF_E_INVALIDMEDIATYPE;
	if (O.AspectNumerator == 0) O.AspectNumerator = 1;
	if (O.AspectDenominator == 0) O.AspectDenominator = 1;
	O.Profile = GetUINT32Or(Target, MF_MT_MPEG2_PROFILE, eAVEncH264VProfile_Main);
	O.KeyframeSpacing = GetUINT32Or(Target, MF_MT_MAX_KEYFRAME_SPACING, 0);
	O.MeanBitrate = GetUINT32Or(Parameters, CODECAPI_AVEncCommonMeanBitRate, GetUINT32Or(Target, MF_MT_AVG_BITRATE, 0));
	O.RateControl = GetUINT32Or(Parameters, CODECAPI_AVEncCommonRateControlMode, eAVEncCommonRateControlMode_CBR);
	const UINT32 Quality = std::min<UINT32>(100, GetUINT32Or(Parameters, CODECAPI_AVEncCommonQuality, 70));
	const UINT32 QualityVsSpeed = std::min<UINT32>(100, GetUINT32Or(Parameters, CODECAPI_AVEncCommonQualityVsSpeed, 50));
	O.bLowLatency = GetUINT32Or(Parameters, CODECAPI_AVLowLatencyMode, 0) != 0;
	O.bLimitedRange = GetUINT32Or(Input, MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_0_255) == MFNominalRange_16_235;
	if (O.RateControl != eAVEncCommonRateControlMode_Quality && O.MeanBitrate == 0) return MF_E_INVALIDMEDIATYPE;

	static const char* const Presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow"};
	// What each x264 preset encodes per second on 8 cores, in millions of pixels, with CABAC and the 8x8
	// transform kept (as the high profile keeps them) and pictures as hard as a game's: full-frame motion and
	// a little noise on every pixel, at constant quality 16. Measured at 1080p and 2160p with 8 threads.
	static const double MegapixelsPerSecond[] = {230, 150, 130, 64, 45, 35, 20};
	// A hardware encoder keeps up with its stream whatever the quality-vs-speed setting; libx264 does so only
	// at a preset fast enough for the stream's pixel rate. The setting picks the preset on the quality ladder,
	// and the pixel rate caps it at the slowest preset that needs at most a third of the 8 cores: the game, its
	// render thread, the capture and whatever else runs on the machine share the rest (at half, 1080p30 at
	// veryfast fell behind on a machine that other builds kept busy). With the recorder's presets: Performance
	// (720p30, 50) veryfast; every other preset ultrafast, which is the fastest there is (from DefaultQuality's
	// 62 million pixels a second up to Quality4K_60FPS's 498). The main and high profiles keep CABAC (and high
	// the 8x8 transform) at every preset (below), so even ultrafast codes with the profile's tools.
	const double StreamMegapixels = double(O.Width) * double(O.Height) * double(O.RateNumerator) / double(O.RateDenominator) / 1e6;
	int32 Step = int32(std::min<UINT32>(6, QualityVsSpeed * 7 / 101));
	while (Step > 0 && MegapixelsPerSecond[Step] < 3.0 * StreamMegapixels) --Step;
	O.Preset = Presets[Step];
	O.ProfileName = O.Profile == eAVEncH264VProfile_Base ? "baseline" : (O.Profile == eAVEncH264VProfile_High ? "high" : "main");
	O.Crf = 51.0 - 0.41 * double(Quality);
	Out = O;
	return S_OK;
}

void ApplyVideoEncoderOptions(const FVideoEncoderOptions& O, AVCodecContext* C, bool bX264, AVDictionary** Private,
	std::string& Description)
{
	C->width = O.Width;
	C->height = O.Height;
	C->time_base = AVRational{1, VideoTimeBase};
	C->framerate = AVRational{int(O.RateNumerator), int(O.RateDenominator)};
	C->sample_aspect_ratio = AVRational{int(O.AspectNumerator), int(O.AspectDenominator)};
	C->pix_fmt = AV_PIX_FMT_YUV420P;
	C->color_range = O.bLimitedRange ? AVCOL_RANGE_MPEG : AVCOL_RANGE_JPEG;
	C->color_primaries = AVCOL_PRI_BT709;
	C->color_trc = AVCOL_TRC_BT709;
	C->colorspace = AVCOL_SPC_BT709;
	// Eight threads at most: the presets' budgets above are for 8 cores, and every further frame thread holds
	// frames of its own (x264 on its own would take one and a half threads a core, with as many pictures in
	// flight).
	C->thread_count = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
	if (O.KeyframeSpacing > 0) C->gop_size = int(O.KeyframeSpacing);
	C->profile = O.Profile == eAVEncH264VProfile_Base ? FF_PROFILE_H264_BASELINE
		: (O.Profile == eAVEncH264VProfile_High ? FF_PROFILE_H264_HIGH : FF_PROFILE_H264_MAIN);
	char Line[512];
	if (O.RateControl == eAVEncCommonRateControlMode_Quality)
	{
		if (bX264) av_dict_set(Private, "crf", std::to_string(O.Crf).c_str(), 0);
		else C->global_quality = int(O.Crf * FF_QP2LAMBDA);
		// The mean bitrate bounds the quality mode over two seconds: detailed scenes at a high quality would
		// otherwise take several times the stream's bitrate, and the encoder's time with it.
		if (O.MeanBitrate > 0)
		{
			C->rc_max_rate = O.MeanBitrate;
			C->rc_buffer_size = int(std::min<int64>(int64(O.MeanBitrate) * 2, INT32_MAX));
			std::snprintf(Line, sizeof(Line), "rc=quality crf=%.2f maxrate=%u bufsize=%d", O.Crf, O.MeanBitrate, C->rc_buffer_size);
		}
		else
		{
			std::snprintf(Line, sizeof(Line), "rc=quality crf=%.2f", O.Crf);
		}
	}
	else if (O.RateControl == eAVEncCommonRateControlMode_CBR)
	{
		C->bit_rate = O.MeanBitrate;
		C->rc_max_rate = O.MeanBitrate;
		C->rc_buffer_size = int(O.MeanBitrate);
		std::snprintf(Line, sizeof(Line), "rc=cbr bitrate=%u maxrate=%u bufsize=%u", O.MeanBitrate, O.MeanBitrate, O.MeanBitrate);
	}
	else
	{
		C->bit_rate = O.MeanBitrate;
		std::snprintf(Line, sizeof(Line), "rc=abr bitrate=%u", O.MeanBitrate);
	}
	if (bX264)
	{
		av_dict_set(Private, "profile", O.ProfileName, 0);
		av_dict_set(Private, "preset", O.Preset, 0);
		// The stream's timing information declares the frame rate (constant-rate input), not the 90 kHz time
		// base, which would tell players 90000 frames per second; the samples keep their own times.
		std::string Params = "force-cfr=1";
		// The stream signals the asked profile whatever the preset leaves out: x264 names the lowest profile its
		// tools need, so main and high keep CABAC, and high the 8x8 transform.
		if (O.Profile == eAVEncH264VProfile_High) Params += ":cabac=1:8x8dct=1";
		else if (O.Profile == eAVEncH264VProfile_Main) Params += ":cabac=1";
		av_dict_set(Private, "x264-params", Params.c_str(), 0);
		if (O.bLowLatency) av_dict_set(Private, "tune", "zerolatency", 0);
	}
	Description = std::string("profile=") + O.ProfileName + " " + Line + " preset=" + O.Preset +
		" tune=" + (O.bLowLatency ? "zerolatency" : "none") + " keyint=" + std::to_string(O.KeyframeSpacing) +
		" size=" + std::to_string(O.Width) + "x" + std::to_string(O.Height) + " rate=" + std::to_string(O.RateNumerator) + "/" +
		std::to_string(O.RateDenominator) + " range=" + (O.bLimitedRange ? "limited" : "full") + " colour=bt709";
}

void ApplyAudioEncoderOptions(const FStreamTarget& Stream, IMFMediaType* Target, AVCodecContext* C, std::string& Description)
{
	const UINT32 BytesPerSecond = GetUINT32Or(Target, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 12000);
	C->sample_fmt = AV_SAMPLE_FMT_FLTP;
	C->sample_rate = Stream.SampleRate;
	av_channel_layout_default(&C->ch_layout, Stream.Channels);
	C->bit_rate = int64(BytesPerSecond) * 8;
	C->profile = FF_PROFILE_AAC_LOW;
	C->time_base = AVRational{1, Stream.SampleRate};
	Description = "encoder=aac profile=lc channels=" + std::to_string(Stream.Channels) + " rate=" +
		std::to_string(Stream.SampleRate) + " bitrate=" + std::to_string(C->bit_rate);
}
