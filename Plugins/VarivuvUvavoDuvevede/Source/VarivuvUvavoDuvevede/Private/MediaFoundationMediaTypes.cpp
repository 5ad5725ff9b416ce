/*
 * Describes to Media Foundation what the MP4 writer feeds in and what the file should contain. The
 * output types (AAC, H.264) define the sink writer's streams, and the input types (PCM, IYUV)
 * define the samples handed to it; a stream is added with its output type before its input type is
 * set. Shared helpers set the audio layout and the frame layout, so both sides of a stream agree
 * on them when called with the same values. The encoding parameters go in together with the video
 * input type.
 */
#include "MediaFoundationMediaTypes.h"

#include "ComRelease.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <codecapi.h>
#include <mfreadwrite.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
// 192 kbit/s.
constexpr uint32 AudioAverageBytesPerSecond = 24000;
// AAC LC, level 2.
constexpr uint32 AacProfileLevel = 0x29;

// Releases the old object first because MFCreateMediaType overwrites the pointer, which would leak
// it. The chain stops at the first failure.
bool NewMediaType(IMFMediaType*& Type, REFGUID Major, REFGUID Subtype)
{
	SafeRelease(Type);
	return SUCCEEDED(MFCreateMediaType(&Type)) && SUCCEEDED(Type->SetGUID(MF_MT_MAJOR_TYPE, Major)) &&
		SUCCEEDED(Type->SetGUID(MF_MT_SUBTYPE, Subtype));
}

// Used for both sides of the audio stream. At 48000 Hz the PCM side carries 48000 * 2 * 2 =
// 192,000 bytes a second, against 24,000 for the AAC side.
bool SetPcmLayout(IMFMediaType* Type, int32 SampleRate)
{
	return SUCCEEDED(Type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32(SampleRate))) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, MediaFoundationAudioChannels));
}

// The rate is a whole number over 1, so 30 becomes 30/1 and a fractional rate such as 29.97 cannot
// be expressed.
bool SetFrameLayout(IMFMediaType* Type, int32 Width, int32 Height, int32 FrameRate)
{
	return SUCCEEDED(MFSetAttributeSize(Type, MF_MT_FRAME_SIZE, uint32(Width), uint32(Height))) &&
		SUCCEEDED(MFSetAttributeRatio(Type, MF_MT_FRAME_RATE, uint32(FrameRate), 1)) &&
		SUCCEEDED(MFSetAttributeRatio(Type, MF_MT_PIXEL_ASPECT_RATIO, 1, 1));
}
} // namespace

uint32 H264ProfileValue(ERuntimeEncoderProfile Profile)
{
	switch (Profile)
	{
	case ERuntimeEncoderProfile::Profile_Baseline: return eAVEncH264VProfile_Base;
	case ERuntimeEncoderProfile::Profile_High: return eAVEncH264VProfile_High;
	case ERuntimeEncoderProfile::Profile_Main:
	default: return eAVEncH264VProfile_Main;
	}
}

bool MakeSinkWriterAttributes(IMFAttributes*& Attributes)
{
	SafeRelease(Attributes);
	return SUCCEEDED(MFCreateAttributes(&Attributes, 3)) &&
		SUCCEEDED(Attributes->SetUINT32(MF_SINK_WRITER_DISABLE_THROTTLING, 1)) &&
		SUCCEEDED(Attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1)) &&
		SUCCEEDED(Attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, 0));
}

bool MakeAudioOutputType(IMFMediaType*& Type, int32 SampleRate)
{
	return NewMediaType(Type, MFMediaType_Audio, MFAudioFormat_AAC) && SetPcmLayout(Type, SampleRate) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, AudioAverageBytesPerSecond)) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, AacProfileLevel));
}

bool MakeAudioInputType(IMFMediaType*& Type, int32 SampleRate)
{
	return NewMediaType(Type, MFMediaType_Audio, MFAudioFormat_PCM) && SetPcmLayout(Type, SampleRate);
}

bool MakeVideoOutputType(IMFMediaType*& Type, const FRuntimeEncoderSettings& Settings, int32 Width, int32 Height, int32 FrameRate)
{
	return NewMediaType(Type, MFMediaType_Video, MFVideoFormat_H264) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_AVG_BITRATE, uint32(Settings.VideoBitrate))) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_MAX_KEYFRAME_SPACING, uint32(Settings.KEYFRAME_INTERVAL))) &&
		SetFrameLayout(Type, Width, Height, FrameRate) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_MPEG2_PROFILE, H264ProfileValue(Settings.Profile)));
}

bool MakeVideoInputType(IMFMediaType*& Type, int32 Width, int32 Height, int32 FrameRate)
{
	return NewMediaType(Type, MFMediaType_Video, MFVideoFormat_IYUV) &&
		SUCCEEDED(Type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)) &&
		SetFrameLayout(Type, Width, Height, FrameRate);
}

// The 3 is only the initial capacity, and the store grows as needed: quality mode sets five
// values, bitrate mode four.
bool MakeEncodingParameters(IMFAttributes*& Parameters, const FRuntimeEncoderSettings& Settings)
{
	SafeRelease(Parameters);
	if (FAILED(MFCreateAttributes(&Parameters, 3)))
	{
		return false;
	}
	// Every mode other than RC_Bitrate counts as quality mode.
	const bool bQuality = Settings.RCMode != ERuntimeEncoderRCMode::RC_Bitrate;
	if (FAILED(Parameters->SetUINT32(CODECAPI_AVEncCommonRateControlMode,
			bQuality ? eAVEncCommonRateControlMode_Quality : eAVEncCommonRateControlMode_CBR)))
	{
		return false;
	}
	// The target quality is passed in quality mode only, whereas the mean bitrate below is passed
	// in both.
	if (bQuality && FAILED(Parameters->SetUINT32(CODECAPI_AVEncCommonQuality, uint32(Settings.TargetQuality))))
	{
		return false;
	}
	return SUCCEEDED(Parameters->SetUINT32(CODECAPI_AVEncCommonQualityVsSpeed, uint32(Settings.WIN_QualityVsSpeed))) &&
		SUCCEEDED(Parameters->SetUINT32(CODECAPI_AVEncCommonMeanBitRate, uint32(Settings.VideoBitrate))) &&
		SUCCEEDED(Parameters->SetUINT32(CODECAPI_AVLowLatencyMode, Settings.WIN_bUseLowLatencyEncoding ? 1 : 0));
}
