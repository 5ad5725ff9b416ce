// The sink writer's attributes as its encoders' options, and what the file then carries.
#include "MFSinkWriterTestHooks.h"
#include "SinkWriterOptions.h"
#include "codecapi.h"
#include "mfapi.h"
#include "mfreadwrite.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// One encoder setup, from which both the target type and the encoding parameters are built. The
// cases fill it by position, so reordering the fields would silently change their meaning.
struct FVideoCase
{
	UINT32 Profile;
	UINT32 RateControl;
	// Reaches the parameters only under quality rate control; other modes ignore it.
	UINT32 Quality;
	// From 0 to 100, higher being slower and better: the cases below expect ultrafast for 0,
	// medium for 80 and slow for 100.
	UINT32 QualityVsSpeed;
	bool bLowLatency;
	// In frames; 0 leaves the encoder's default spacing.
	UINT32 KeyframeSpacing;
};

// Builds the encoded side of a stream, 320x180 H.264 at 25 frames a second. The caller owns the
// result and may overwrite single attributes to make a variant or an invalid type.
IMFMediaType* VideoTarget(const FVideoCase& Case, UINT32 Bitrate = 4000000)
{
	IMFMediaType* Type = nullptr;
	MFCreateMediaType(&Type);
	Type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
	Type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
	// Deliberately differs from the 3000000 set in Parameters, so the tests can tell which of the
	// two the encoder follows.
	Type->SetUINT32(MF_MT_AVG_BITRATE, Bitrate);
	Type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
	Type->SetUINT32(MF_MT_MAX_KEYFRAME_SPACING, Case.KeyframeSpacing);
	MFSetAttributeSize(Type, MF_MT_FRAME_SIZE, 320, 180);
	MFSetAttributeRatio(Type, MF_MT_FRAME_RATE, 25, 1);
	MFSetAttributeRatio(Type, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
	Type->SetUINT32(MF_MT_MPEG2_PROFILE, Case.Profile);
	return Type;
}

// The raw frames fed to the encoder. The size must equal the target's, which CheckStreamInput
// verifies. The caller releases the type.
IMFMediaType* VideoInput()
{
	IMFMediaType* Type = nullptr;
	MFCreateMediaType(&Type);
	Type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
	Type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_IYUV);
	MFSetAttributeSize(Type, MF_MT_FRAME_SIZE, 320, 180);
	return Type;
}

IMFAttributes* Parameters(const FVideoCase& Case)
{
	IMFAttributes* Params = nullptr;
	// The 3 is just an initial size; the store grows to the four or five items set here.
	MFCreateAttributes(&Params, 3);
	Params->SetUINT32(CODECAPI_AVEncCommonRateControlMode, Case.RateControl);
	if (Case.RateControl == eAVEncCommonRateControlMode_Quality) Params->SetUINT32(CODECAPI_AVEncCommonQuality, Case.Quality);
	Params->SetUINT32(CODECAPI_AVEncCommonQualityVsSpeed, Case.QualityVsSpeed);
	Params->SetUINT32(CODECAPI_AVEncCommonMeanBitRate, 3000000);
	Params->SetUINT32(CODECAPI_AVLowLatencyMode, Case.bLowLatency ? 1 : 0);
	return Params;
}

// Looks up an exact key and turns a missing one into an empty string, so an expected "" below
// means that the option was not set. The dictionary stays the caller's.
std::string Option(AVDictionary* Options, const char* Key)
{
	const AVDictionaryEntry* Entry = av_dict_get(Options, Key, nullptr, 0);
	return Entry ? Entry->value : "";
}
} // namespace

TEST(SinkWriterOptions, EachAttributeTheRecorderSetsBecomesItsEncoderOption)
{
	ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
	// What one case should produce. An empty Crf means no such option, and a Bitrate of 0 means
	// that the context's own default is left alone.
	struct FExpected
	{
		FVideoCase Case;
		int Profile;
		const char* Preset;
		const char* Crf;
		int64 Bitrate;
		const char* Params;
	};
	// The cases climb through the profiles, since Baseline allows neither CABAC nor the 8x8
	// transform, Main adds the first and High both. Quality 80 gives crf 18.2 and 100 gives 10.0,
	// so 20 points of quality lower crf by 8.2.
	const FExpected Cases[] = {
		{{eAVEncH264VProfile_Base, eAVEncCommonRateControlMode_CBR, 0, 0, true, 5}, FF_PROFILE_H264_BASELINE, "ultrafast", "", 3000000, "force-cfr=1"},
		{{eAVEncH264VProfile_Main, eAVEncCommonRateControlMode_Quality, 80, 80, false, 10}, FF_PROFILE_H264_MAIN, "medium", "18.200000", 0, "force-cfr=1:cabac=1"},
		{{eAVEncH264VProfile_High, eAVEncCommonRateControlMode_Quality, 100, 100, false, 0}, FF_PROFILE_H264_HIGH, "slow", "10.000000", 0, "force-cfr=1:cabac=1:8x8dct=1"},
	};
	for (const FExpected& E : Cases)
	{
		IMFMediaType* Target = VideoTarget(E.Case);
		IMFMediaType* Input = VideoInput();
		IMFAttributes* Params = Parameters(E.Case);
		FStreamTarget Stream;
		// The steps build on each other: the target fills Stream, the input is checked against it,
		// and both then feed the encoder options.
		ASSERT_EQ(ReadStreamTarget(Target, Stream), S_OK);
		EXPECT_TRUE(Stream.bVideo);
		ASSERT_EQ(CheckStreamInput(Stream, Input), S_OK);
		FVideoEncoderOptions Options;
		ASSERT_EQ(ReadVideoEncoderOptions(Stream, Target, Input, Params, Options), S_OK);
		AVCodecContext* C = avcodec_alloc_context3(nullptr);
		// The defaults are read before the options are applied, which saves the test from
		// hard-coding values that belong to libavcodec.
		const int DefaultGop = C->gop_size;
		const int64 DefaultBitrate = C->bit_rate;
		// Collects the options that are specific to the encoder and have no field in the codec
		// context. It starts null, is filled by the call below and must be freed here.
		AVDictionary* Private = nullptr;
		std::string Description;
		ApplyVideoEncoderOptions(Options, C, true, &Private, Description);
		EXPECT_EQ(C->width, 320);
		EXPECT_EQ(C->height, 180);
		EXPECT_EQ(C->framerate.num, 25);
		EXPECT_EQ(C->profile, E.Profile);
		EXPECT_EQ(C->gop_size, E.Case.KeyframeSpacing > 0 ? int(E.Case.KeyframeSpacing) : DefaultGop);
		// Neither media type states a nominal range, so this pins full range as the result for
		// such input.
		EXPECT_EQ(C->color_range, AVCOL_RANGE_JPEG);
		// The bitrate mode aims at the mean bitrate; constant quality aims at none.
		EXPECT_EQ(C->bit_rate, E.Bitrate ? E.Bitrate : DefaultBitrate);
		// Both hold the mean bitrate as the most the stream may take.
		EXPECT_EQ(C->rc_max_rate, 3000000);
		EXPECT_EQ(Option(Private, "preset"), E.Preset);
		// Compared as text, so the six decimals are part of the expectation.
		EXPECT_EQ(Option(Private, "crf"), E.Crf);
		EXPECT_EQ(Option(Private, "tune"), E.Case.bLowLatency ? "zerolatency" : "");
		EXPECT_EQ(Option(Private, "x264-params"), E.Params);
		av_dict_free(&Private);
		avcodec_free_context(&C);
		Target->Release();
		Input->Release();
		Params->Release();
	}

	// The preset is capped by the stream's pixel rate: 720p at 30 frames a second asks for medium and gets
	// veryfast, 1080p at 30 and 2160p at 60 get ultrafast.
	for (const auto& [Width, Height, Fps, Preset] : {std::tuple{1280u, 720u, 30u, "veryfast"}, std::tuple{1920u, 1080u, 30u, "ultrafast"},
			 std::tuple{3840u, 2160u, 60u, "ultrafast"}})
	{
		// Speed setting 80 gave medium for the small stream above, so a different preset here
		// comes from the size and rate alone. That stream has 320 * 180 * 25 = 1,440,000 pixels a
		// second; 720p at 30 has 27,648,000 and 1080p at 30 has 62,208,000, so the caps step in
		// between these.
		const FVideoCase Case{eAVEncH264VProfile_High, eAVEncCommonRateControlMode_Quality, 80, 80, false, 10};
		IMFMediaType* Target = VideoTarget(Case);
		MFSetAttributeSize(Target, MF_MT_FRAME_SIZE, Width, Height);
		MFSetAttributeRatio(Target, MF_MT_FRAME_RATE, Fps, 1);
		IMFAttributes* Params = Parameters(Case);
		FStreamTarget Stream;
		FVideoEncoderOptions Options;
		ASSERT_EQ(ReadStreamTarget(Target, Stream), S_OK);
		// The input type is optional here; null is accepted.
		ASSERT_EQ(ReadVideoEncoderOptions(Stream, Target, nullptr, Params, Options), S_OK);
		EXPECT_STREQ(Options.Preset, Preset) << Width << "x" << Height;
		Target->Release();
		Params->Release();
	}

	// Throttling and hardware transforms.
	IMFAttributes* Writer = nullptr;
	MFCreateAttributes(&Writer, 3);
	// An empty store gives the defaults: throttling on, hardware transforms off.
	EXPECT_TRUE(ReadSinkWriterOptions(Writer).bThrottle);
	EXPECT_FALSE(ReadSinkWriterOptions(Writer).bHardwareTransforms);
	// This key is phrased as a negative, so setting it to 1 turns bThrottle false.
	Writer->SetUINT32(MF_SINK_WRITER_DISABLE_THROTTLING, 1);
	Writer->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1);
	EXPECT_FALSE(ReadSinkWriterOptions(Writer).bThrottle);
	EXPECT_TRUE(ReadSinkWriterOptions(Writer).bHardwareTransforms);
	Writer->Release();
	MFShutdown();
}

TEST(SinkWriterOptions, WhatNoEncoderTakesIsRefused)
{
	ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
	FStreamTarget Stream;
	IMFMediaType* Target = VideoTarget({77, 0, 0, 50, false, 0});
	Target->SetUINT32(MF_MT_MPEG2_PROFILE, 88);
	EXPECT_EQ(ReadStreamTarget(Target, Stream), MF_E_INVALIDMEDIATYPE);
	// Valid values are put back after each refusal, so that the next one has a single cause.
	Target->SetUINT32(MF_MT_MPEG2_PROFILE, 77);
	Target->SetUINT32(MF_MT_INTERLACE_MODE, 3);
	EXPECT_EQ(ReadStreamTarget(Target, Stream), MF_E_INVALIDMEDIATYPE);
	Target->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
	// Has to succeed, because the input and bitrate checks below work on this Stream.
	ASSERT_EQ(ReadStreamTarget(Target, Stream), S_OK);
	// An input of another size, and a bitrate mode without a bitrate.
	IMFMediaType* Input = VideoInput();
	// The target is 320x180, and a differing input is refused instead of being scaled.
	MFSetAttributeSize(Input, MF_MT_FRAME_SIZE, 640, 360);
	EXPECT_EQ(CheckStreamInput(Stream, Input), MF_E_INVALIDMEDIATYPE);
	Target->SetUINT32(MF_MT_AVG_BITRATE, 0);
	FVideoEncoderOptions Options;
	// Null parameters mean that no mean bitrate can stand in for the target's 0.
	EXPECT_EQ(ReadVideoEncoderOptions(Stream, Target, Input, nullptr, Options), MF_E_INVALIDMEDIATYPE);
	Target->Release();
	Input->Release();

	// AAC: 44100 or 48000 Hz, one or two channels, LC levels only.
	IMFMediaType* Audio = nullptr;
	MFCreateMediaType(&Audio);
	Audio->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
	Audio->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
	Audio->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 44100);
	Audio->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
	// No profile level has been set yet, so this also shows that it may be absent. Stream last
	// held a video target, which makes the bVideo check below meaningful.
	ASSERT_EQ(ReadStreamTarget(Audio, Stream), S_OK);
	EXPECT_FALSE(Stream.bVideo);
	EXPECT_EQ(Stream.SampleRate, 44100);
	Audio->SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0x2C);
	EXPECT_EQ(ReadStreamTarget(Audio, Stream), MF_E_INVALIDMEDIATYPE);
	// Returns to an accepted level, leaving the sample rate as the only reason for the next
	// refusal.
	Audio->SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0x29);
	Audio->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 96000);
	EXPECT_EQ(ReadStreamTarget(Audio, Stream), MF_E_INVALIDMEDIATYPE);
	Audio->Release();
	MFShutdown();
}

TEST(SinkWriterOptions, TheFileCarriesProfileRateAndKeyframeSpacing)
{
	const std::filesystem::path Path = std::filesystem::temp_directory_path() / "zorva-sinkwriter-options.mp4";
	ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
	IMFSinkWriter* Writer = nullptr;
	// Wide strings are 16-bit here, hence the u16string conversion of the path.
	ASSERT_EQ(MFCreateSinkWriterFromURL(std::filesystem::path(Path).u16string().c_str(), nullptr, nullptr, &Writer), S_OK);
	const FVideoCase Case{eAVEncH264VProfile_High, eAVEncCommonRateControlMode_Quality, 60, 0, true, 5};
	IMFMediaType* Target = VideoTarget(Case);
	IMFMediaType* Input = VideoInput();
	IMFAttributes* Params = Parameters(Case);
	DWORD Stream = 0;
	ASSERT_EQ(Writer->AddStream(Target, &Stream), S_OK);
	ASSERT_EQ(Writer->SetInputMediaType(Stream, Input, Params), S_OK);
	ASSERT_EQ(Writer->BeginWriting(), S_OK);
	// The encoder's settings can be checked once BeginWriting has succeeded, before any frame is
	// written.
	EXPECT_NE(FMFSinkWriterTestHooks::GetLastEncoderSettings(0).find("keyint=5"), std::string::npos);
	// A 4:2:0 frame has a full luma plane and two quarter-size chroma planes: 57,600 * 3 / 2 =
	// 86,400 bytes.
	const DWORD Bytes = 320 * 180 * 3 / 2;
	for (int32 Frame = 0; Frame < 10; ++Frame)
	{
		IMFMediaBuffer* Buffer = nullptr;
		IMFSample* Sample = nullptr;
		ASSERT_EQ(MFCreateMemoryBuffer(Bytes, &Buffer), S_OK);
		BYTE* Data = nullptr;
		Buffer->Lock(&Data, nullptr, nullptr);
		// Frames get the values 0, 20, up to 180, so they differ from one another and still fit in
		// a byte.
		std::memset(Data, uint8(Frame * 20), Bytes);
		Buffer->Unlock();
		// Without this the sample would count as empty, whatever was written to the memory.
		Buffer->SetCurrentLength(Bytes);
		MFCreateSample(&Sample);
		Sample->AddBuffer(Buffer);
		// 10,000,000 units divided by 25 frames is 400,000 per frame, so the last frame starts at
		// 3,600,000, or 0.36 seconds.
		Sample->SetSampleTime(Frame * 400000);
		Sample->SetSampleDuration(400000);
		ASSERT_EQ(Writer->WriteSample(Stream, Sample), S_OK);
		Sample->Release();
		Buffer->Release();
	}
	// Completes the container; an MP4 cannot be read back until its index has been written.
	ASSERT_EQ(Writer->Finalize(), S_OK);
	Writer->Release();
	Target->Release();
	Input->Release();
	Params->Release();
	FMFSinkWriterTestHooks::Reset();
	MFShutdown();

	AVFormatContext* File = nullptr;
	ASSERT_EQ(avformat_open_input(&File, Path.string().c_str(), nullptr, nullptr), 0);
	ASSERT_GE(avformat_find_stream_info(File, nullptr), 0);
	ASSERT_EQ(File->nb_streams, 1u);
	const AVStream* Video = File->streams[0];
	// Quality-vs-speed 0 picks the ultrafast preset, which by itself turns off CABAC and the 8x8
	// transform. The explicit x264 parameters turn them back on, and without them the stream would
	// not be marked High.
	EXPECT_EQ(Video->codecpar->profile, FF_PROFILE_H264_HIGH);
	// The denominator is raised to at least 1 because an unknown rate is reported as 0/0.
	EXPECT_EQ(Video->avg_frame_rate.num / std::max(1, Video->avg_frame_rate.den), 25);
	AVPacket* Packet = av_packet_alloc();
	std::vector<int32> Keyframes;
	// The file has one stream, so the packet count doubles as the frame index. The loop ends on
	// the first negative result, which includes the end of the file.
	for (int32 Index = 0; av_read_frame(File, Packet) >= 0; ++Index)
	{
		if (Packet->flags & AV_PKT_FLAG_KEY) Keyframes.push_back(Index);
		// Each packet read holds a reference to its data, which must be dropped before the packet
		// is reused.
		av_packet_unref(Packet);
	}
	av_packet_free(&Packet);
	avformat_close_input(&File);
	std::filesystem::remove(Path);
	// Low latency: no reordering, so packets come in frame order and every fifth is a keyframe.
	EXPECT_EQ(Keyframes, (std::vector<int32>{0, 5}));
}
