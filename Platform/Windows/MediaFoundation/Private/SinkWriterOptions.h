// How the sink writer's attributes become the options of its FFmpeg encoders. Every attribute the writer reads
// is read here, and only here:
//
// Writer attributes (MFCreateSinkWriterFromURL)
//   MF_SINK_WRITER_DISABLE_THROTTLING 1      WriteSample queues the sample for the writer's own thread and returns
//                                            at once; samples queue without bound. 0 (the default): WriteSample
//                                            waits while more than two samples of its stream are queued.
//   MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS 1 a hardware H.264 encoder of FFmpeg (h264_nvenc, h264_qsv, ...) is
//                                            used where it opens on this machine with the stream's settings;
//                                            otherwise, and without the attribute, libx264.
//   MF_READWRITE_DISABLE_CONVERTERS          the writer inserts no converters either way: it takes I420/IYUV video
//                                            and 16-bit PCM audio that match the encoder, and refuses other input
//                                            types with MF_E_INVALIDMEDIATYPE.
//
// Video target type (H.264) and encoding parameters (CODECAPI_ properties given with the input type)
//   MF_MT_MPEG2_PROFILE 66 / 77 / 100        x264 profile "baseline" / "main" / "high" (AVCodecContext::profile
//                                            for hardware encoders), and the stream signals that profile: main and
//                                            high keep CABAC and high the 8x8 transform at every preset (x264
//                                            would otherwise name the lowest profile the preset's tools need).
//                                            Absent: "main". Other values are refused.
//   MF_MT_AVG_BITRATE                        the mean bitrate, bit/s, unless CODECAPI_AVEncCommonMeanBitRate gives
//                                            one; used by the bitrate modes below.
//   CODECAPI_AVEncCommonRateControlMode
//     0 (CBR, the default)                   bitrate = the mean bitrate, held by the VBV: maxrate = the mean
//                                            bitrate, buffer = one second of it.
//     3 (Quality)                            constant quality: x264's CRF = 51 - 0.41 x CODECAPI_AVEncCommonQuality
//                                            (0..100, clamped; default 70), so 0 gives 51 (worst), 80 gives 18.2
//                                            and 100 gives 10, never above the mean bitrate over two seconds (VBV:
//                                            maxrate = the mean bitrate, buffer = two seconds of it).
//     1, 2, 4, 5, 6 (VBR kinds)              average bitrate = the mean bitrate, no VBV.
//   CODECAPI_AVEncCommonQualityVsSpeed 0..100 x264 preset in seven equal steps: ultrafast, superfast, veryfast,
//                                            faster, fast, medium, slow (0 is fastest; 80 gives medium). Default 50.
//                                            Capped for real time by the stream's pixel rate (width x height x
//                                            frame rate): at most the slowest preset that a third of 8 cores
//                                            encode at that rate (see ReadVideoEncoderOptions).
//   CODECAPI_AVLowLatencyMode 1              x264 tune "zerolatency" (no B-frames, no look-ahead, sliced threads).
//   MF_MT_MAX_KEYFRAME_SPACING N             the GOP size (x264 keyint) N; 0 or absent: the encoder's default.
//   MF_MT_FRAME_SIZE, MF_MT_FRAME_RATE       the encoder's width, height and frame rate; the input type must match.
//   MF_MT_PIXEL_ASPECT_RATIO                 the sample aspect ratio.
//   MF_MT_INTERLACE_MODE 2                   progressive coding; interlaced modes are refused.
//   Colour                                   full range with BT.709 primaries, matrix and transfer (the frames are
//                                            full-range YUV with BT.709-like weights), unless the input type's
//                                            MF_MT_VIDEO_NOMINAL_RANGE says 16..235.
//
// Audio target type (AAC)
//   MF_MT_AUDIO_SAMPLES_PER_SECOND           44100 or 48000; the PCM input must run at the same rate.
//   MF_MT_AUDIO_NUM_CHANNELS 1 or 2          the channel layout (mono or stereo), as the input's.
//   MF_MT_AUDIO_AVG_BYTES_PER_SECOND         the bitrate x 8 (24000 gives 192 kbit/s).
//   MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION AAC LC (0x28..0x2B, 0x29 is LC level 2); HE-AAC levels are refused.
#pragma once

#include "mfobjects.h"

#include <string>

struct AVCodecContext;
struct AVDictionary;

struct FSinkWriterOptions
{
	bool bThrottle = true;
	bool bHardwareTransforms = false;
};
FSinkWriterOptions ReadSinkWriterOptions(IMFAttributes* Attributes);

// A stream's target type: video when it is H.264 (with its frame size), audio when it is AAC (with its rate and
// channels). MF_E_INVALIDMEDIATYPE for anything else or for values the writer cannot encode.
struct FStreamTarget
{
	bool bVideo = false;
	int32 Width = 0;
	int32 Height = 0;
	int32 SampleRate = 48000;
	int32 Channels = 2;
};
HRESULT ReadStreamTarget(IMFMediaType* Target, FStreamTarget& Out);
// MF_E_INVALIDMEDIATYPE unless the input type feeds the target without a converter.
HRESULT CheckStreamInput(const FStreamTarget& Target, IMFMediaType* Input);

struct FVideoEncoderOptions
{
	int32 Width = 0;
	int32 Height = 0;
	UINT32 RateNumerator = 30;
	UINT32 RateDenominator = 1;
	UINT32 AspectNumerator = 1;
	UINT32 AspectDenominator = 1;
	UINT32 Profile = 0;
	UINT32 KeyframeSpacing = 0;
	UINT32 MeanBitrate = 0;
	UINT32 RateControl = 0;
	bool bLowLatency = false;
	bool bLimitedRange = false;
	const char* Preset = "";
	const char* ProfileName = "";
	double Crf = 0;
};
// MF_E_INVALIDMEDIATYPE for a rate of 0 or a bitrate mode without a bitrate.
HRESULT ReadVideoEncoderOptions(const FStreamTarget& Stream, IMFMediaType* Target, IMFMediaType* Input,
	IMFAttributes* Parameters, FVideoEncoderOptions& Out);
// Sets the options on an encoder context; libx264 takes some of them as private options. Description says how
// the encoder was set up, as "key=value" pairs.
void ApplyVideoEncoderOptions(const FVideoEncoderOptions& Options, AVCodecContext* Codec, bool bX264, AVDictionary** Private,
	std::string& Description);

// AAC LC at the target's rate and channels, with its bitrate.
void ApplyAudioEncoderOptions(const FStreamTarget& Stream, IMFMediaType* Target, AVCodecContext* Codec, std::string& Description);
