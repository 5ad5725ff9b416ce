// The sink writer of the stand-in: writes H.264 and AAC streams into an MPEG-4 file through FFmpeg
// (libavformat's mp4 muxer, libavcodec's H.264 encoders and its native AAC encoder).
//
// How the attributes reach the encoders:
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
//                                            encode at that rate (see OpenVideoEncoder).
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
//
// Timing: sample times and durations arrive in 100 ns and are rescaled once, here, to the streams' time bases
// (1/90000 for video, 1/sample-rate for audio). Video durations carry into the container; the audio stream is
// made continuous from its first sample time (a gap of more than one AAC frame is filled with silence).
// Finalize drains the encoders and writes the index (the moov box); a writer released without it leaves the
// file incomplete.
#include "FFmpegH264Encoders.h"
#include "MFAttributesImpl.h"
#include "MFSinkWriterTestHooks.h"
#include "codecapi.h"
#include "mfapi.h"
#include "mfreadwrite.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr HRESULT MF_E_UNSUPPORTED_BYTESTREAM_TYPE = HRESULT(0xC00D36C4);
constexpr HRESULT MF_E_NOTACCEPTING = HRESULT(0xC00D36B5);
constexpr DWORD ERROR_PATH_NOT_FOUND_CODE = 3;
constexpr DWORD ERROR_DISK_FULL_CODE = 112;
constexpr int64 HundredNsPerSecond = 10000000;
constexpr int VideoTimeBase = 90000;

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

std::string Narrow(LPCWSTR Text)
{
	// UTF-16 to UTF-8.
	std::string Out;
	for (const char16_t* P = Text; *P; ++P)
	{
		uint32 C = *P;
		if (C >= 0xD800 && C <= 0xDBFF && P[1] >= 0xDC00 && P[1] <= 0xDFFF)
		{
			C = 0x10000 + ((C - 0xD800) << 10) + (uint32(P[1]) - 0xDC00);
			++P;
		}
		if (C < 0x80) Out.push_back(char(C));
		else if (C < 0x800) { Out.push_back(char(0xC0 | (C >> 6))); Out.push_back(char(0x80 | (C & 0x3F))); }
		else if (C < 0x10000) { Out.push_back(char(0xE0 | (C >> 12))); Out.push_back(char(0x80 | ((C >> 6) & 0x3F))); Out.push_back(char(0x80 | (C & 0x3F))); }
		else { Out.push_back(char(0xF0 | (C >> 18))); Out.push_back(char(0x80 | ((C >> 12) & 0x3F))); Out.push_back(char(0x80 | ((C >> 6) & 0x3F))); Out.push_back(char(0x80 | (C & 0x3F))); }
	}
	return Out;
}

UINT32 GetUINT32Or(IMFAttributes* Attributes, REFGUID Key, UINT32 Default)
{
	return Attributes ? MFGetAttributeUINT32(Attributes, Key, Default) : Default;
}

IMFMediaType* CopyType(IMFMediaType* Source)
{
	IMFMediaType* Copy = nullptr;
	if (Source && SUCCEEDED(MFCreateMediaType(&Copy))) Source->CopyAllItems(Copy);
	return Copy;
}
IMFAttributes* CopyAttributes(IMFAttributes* Source)
{
	IMFAttributes* Copy = nullptr;
	if (Source && SUCCEEDED(MFCreateAttributes(&Copy, 0))) Source->CopyAllItems(Copy);
	return Copy;
}
void SafeRelease(IUnknown*& Object)
{
	if (Object) Object->Release();
	Object = nullptr;
}
template <typename T>
void SafeReleaseTyped(T*& Object)
{
	if (Object) Object->Release();
	Object = nullptr;
}

// ---- Test seams -----------------------------------------------------------------------------------------------

struct FStreamRecord
{
	IMFMediaType* Target = nullptr;
	IMFMediaType* Input = nullptr;
	IMFAttributes* Parameters = nullptr;
	std::string EncoderSettings;
};

struct FHookState
{
	std::mutex Mutex;
	IMFAttributes* LastWriterAttributes = nullptr;
	std::vector<FStreamRecord> LastStreams;
	GUID FailMajorType = GUID_NULL;
	int32 FailAfter = -1;
	int32 Accepted = 0;
	~FHookState() { ClearRecord(); }
	void ClearRecord()
	{
		SafeReleaseTyped(LastWriterAttributes);
		for (FStreamRecord& Record : LastStreams)
		{
			SafeReleaseTyped(Record.Target);
			SafeReleaseTyped(Record.Input);
			SafeReleaseTyped(Record.Parameters);
		}
		LastStreams.clear();
	}
};
FHookState& Hooks()
{
	static FHookState State;
	return State;
}
std::atomic<bool> GTransformEnumFails{false};

// True when the injected failure applies to this sample; counts the accepted ones.
bool InjectedFailure(REFGUID MajorType)
{
	FHookState& State = Hooks();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (State.FailAfter < 0) return false;
	if (State.FailMajorType != GUID_NULL && State.FailMajorType != MajorType) return false;
	if (State.Accepted >= State.FailAfter) return true;
	++State.Accepted;
	return false;
}

// ---- The writer -----------------------------------------------------------------------------------------------

struct FStream
{
	bool bVideo = false;
	IMFMediaType* Target = nullptr;
	IMFMediaType* Input = nullptr;
	IMFAttributes* Parameters = nullptr;
	AVCodecContext* Codec = nullptr;
	AVStream* Stream = nullptr;
	std::string EncoderSettings;
	// Samples queued for the writer thread.
	int32 Queued = 0;

	// Video: the duration of each frame by its pts, until its packet comes out of the encoder.
	std::map<int64, int64> Durations;
	int64 LastPts = AV_NOPTS_VALUE;
	int32 Width = 0;
	int32 Height = 0;

	// Audio: interleaved 16-bit samples waiting for a whole encoder frame, and the pts of the first of them.
	std::vector<int16> Pending;
	int64 PendingPts = AV_NOPTS_VALUE;
	int32 Channels = 2;
	int32 SampleRate = 48000;
};

// Whether the file at Path could be written, asked without creating or changing it: an existing file must be a
// writable regular file, a new one needs a writable folder.
HRESULT CheckWritable(const std::string& Path)
{
	struct stat St;
	if (::stat(Path.c_str(), &St) == 0)
	{
		if (S_ISDIR(St.st_mode)) return E_ACCESSDENIED;
		return ::access(Path.c_str(), W_OK) == 0 ? S_OK : HResultFromAvError(AVERROR(errno));
	}
	if (errno != ENOENT) return HResultFromAvError(AVERROR(errno));
	const std::string::size_type Slash = Path.find_last_of('/');
	const std::string Folder = Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/") : Path.substr(0, Slash);
	if (::stat(Folder.c_str(), &St) != 0) return HResultFromAvError(AVERROR(errno));
	if (!S_ISDIR(St.st_mode)) return HResultFromAvError(AVERROR(ENOTDIR));
	return ::access(Folder.c_str(), W_OK | X_OK) == 0 ? S_OK : HResultFromAvError(AVERROR(errno));
}

struct FQueuedSample
{
	DWORD StreamIndex = 0;
	IMFSample* Sample = nullptr;
};

class FMFSinkWriter final : public TComObject<IMFSinkWriter>
{
public:
	static HRESULT Create(const std::string& Path, IMFAttributes* Attributes, IMFSinkWriter** Out)
	{
		ConfigureFFmpegLogging();
		const std::string::size_type Dot = Path.find_last_of('.');
		std::string Extension = Dot == std::string::npos ? std::string() : Path.substr(Dot + 1);
		std::transform(Extension.begin(), Extension.end(), Extension.begin(), [](unsigned char C) { return char(std::tolower(C)); });
		if (Extension != "mp4" && Extension != "m4v" && Extension != "m4a") return MF_E_UNSUPPORTED_BYTESTREAM_TYPE;

		// The file itself is made (or truncated) only by BeginWriting, once the streams are accepted: a writer
		// that is refused its settings leaves an existing file as it was.
		const HRESULT Writable = CheckWritable(Path);
		if (FAILED(Writable)) return Writable;
		AVFormatContext* Format = nullptr;
		if (avformat_alloc_output_context2(&Format, nullptr, "mp4", nullptr) < 0 || !Format) return E_OUTOFMEMORY;
		FMFSinkWriter* Writer = new FMFSinkWriter();
		Writer->Format = Format;
		Writer->Path = Path;
		Writer->bThrottle = GetUINT32Or(Attributes, MF_SINK_WRITER_DISABLE_THROTTLING, 0) == 0;
		Writer->bHardwareTransforms = GetUINT32Or(Attributes, MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 0) != 0;

		FHookState& State = Hooks();
		{
			std::lock_guard<std::mutex> Lock(State.Mutex);
			State.ClearRecord();
			State.LastWriterAttributes = CopyAttributes(Attributes);
			if (!State.LastWriterAttributes) MFCreateAttributes(&State.LastWriterAttributes, 0);
		}
		*Out = Writer;
		return S_OK;
	}

	~FMFSinkWriter() override
	{
		StopWorker(true);
		for (FStream& S : Streams)
		{
			avcodec_free_context(&S.Codec);
			SafeReleaseTyped(S.Target);
			SafeReleaseTyped(S.Input);
			SafeReleaseTyped(S.Parameters);
		}
		if (Format)
		{
			avio_closep(&Format->pb);
			avformat_free_context(Format);
		}
	}

	HRESULT STDMETHODCALLTYPE AddStream(IMFMediaType* TargetMediaType, DWORD* StreamIndex) override
	{
		if (!TargetMediaType || !StreamIndex) return E_POINTER;
		if (State != EState::Configuring) return MF_E_INVALIDREQUEST;
		GUID Major = GUID_NULL, Subtype = GUID_NULL;
		TargetMediaType->GetGUID(MF_MT_MAJOR_TYPE, &Major);
		TargetMediaType->GetGUID(MF_MT_SUBTYPE, &Subtype);
		FStream S;
		if (Major == MFMediaType_Video && Subtype == MFVideoFormat_H264)
		{
			S.bVideo = true;
			UINT32 W = 0, H = 0;
			if (FAILED(MFGetAttributeSize(TargetMediaType, MF_MT_FRAME_SIZE, &W, &H)) || W == 0 || H == 0) return MF_E_INVALIDMEDIATYPE;
			const UINT32 Profile = GetUINT32Or(TargetMediaType, MF_MT_MPEG2_PROFILE, eAVEncH264VProfile_Main);
			if (Profile != eAVEncH264VProfile_Base && Profile != eAVEncH264VProfile_Main && Profile != eAVEncH264VProfile_High) return MF_E_INVALIDMEDIATYPE;
			const UINT32 Interlace = GetUINT32Or(TargetMediaType, MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
			if (Interlace != MFVideoInterlace_Progressive) return MF_E_INVALIDMEDIATYPE;
			S.Width = int32(W);
			S.Height = int32(H);
		}
		else if (Major == MFMediaType_Audio && Subtype == MFAudioFormat_AAC)
		{
			const UINT32 Rate = GetUINT32Or(TargetMediaType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
			const UINT32 Channels = GetUINT32Or(TargetMediaType, MF_MT_AUDIO_NUM_CHANNELS, 0);
			const UINT32 Level = GetUINT32Or(TargetMediaType, MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0x29);
			if ((Rate != 44100 && Rate != 48000) || (Channels != 1 && Channels != 2)) return MF_E_INVALIDMEDIATYPE;
			if (Level < 0x28 || Level > 0x2B) return MF_E_INVALIDMEDIATYPE;
			S.SampleRate = int32(Rate);
			S.Channels = int32(Channels);
		}
		else
		{
			return MF_E_INVALIDMEDIATYPE;
		}
		S.Target = CopyType(TargetMediaType);
		Streams.push_back(std::move(S));
		*StreamIndex = DWORD(Streams.size() - 1);

		FHookState& Hook = Hooks();
		std::lock_guard<std::mutex> Lock(Hook.Mutex);
		// Two writers can be open at once (a recording and a ring write-out): the record is the latest stream's.
		if (Hook.LastStreams.size() < Streams.size()) Hook.LastStreams.resize(Streams.size());
		FStreamRecord& Record = Hook.LastStreams[*StreamIndex];
		SafeReleaseTyped(Record.Target);
		Record.Target = CopyType(TargetMediaType);
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE SetInputMediaType(DWORD StreamIndex, IMFMediaType* InputMediaType, IMFAttributes* EncodingParameters) override
	{
		if (!InputMediaType) return E_POINTER;
		if (StreamIndex >= Streams.size()) return MF_E_INVALIDSTREAMNUMBER;
		if (State != EState::Configuring) return MF_E_INVALIDREQUEST;
		FStream& S = Streams[StreamIndex];
		GUID Major = GUID_NULL, Subtype = GUID_NULL;
		InputMediaType->GetGUID(MF_MT_MAJOR_TYPE, &Major);
		InputMediaType->GetGUID(MF_MT_SUBTYPE, &Subtype);
		if (S.bVideo)
		{
			UINT32 W = 0, H = 0;
			MFGetAttributeSize(InputMediaType, MF_MT_FRAME_SIZE, &W, &H);
			if (Major != MFMediaType_Video || (Subtype != MFVideoFormat_I420 && Subtype != MFVideoFormat_IYUV) ||
				int32(W) != S.Width || int32(H) != S.Height ||
				GetUINT32Or(InputMediaType, MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive) != MFVideoInterlace_Progressive)
			{
				return MF_E_INVALIDMEDIATYPE;
			}
		}
		else
		{
			if (Major != MFMediaType_Audio || Subtype != MFAudioFormat_PCM ||
				GetUINT32Or(InputMediaType, MF_MT_AUDIO_BITS_PER_SAMPLE, 0) != 16 ||
				int32(GetUINT32Or(InputMediaType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0)) != S.SampleRate ||
				int32(GetUINT32Or(InputMediaType, MF_MT_AUDIO_NUM_CHANNELS, 0)) != S.Channels)
			{
				return MF_E_INVALIDMEDIATYPE;
			}
		}
		SafeReleaseTyped(S.Input);
		SafeReleaseTyped(S.Parameters);
		S.Input = CopyType(InputMediaType);
		S.Parameters = CopyAttributes(EncodingParameters);

		FHookState& Hook = Hooks();
		std::lock_guard<std::mutex> Lock(Hook.Mutex);
		if (StreamIndex < Hook.LastStreams.size())
		{
			FStreamRecord& Record = Hook.LastStreams[StreamIndex];
			SafeReleaseTyped(Record.Input);
			SafeReleaseTyped(Record.Parameters);
			Record.Input = CopyType(InputMediaType);
			Record.Parameters = CopyAttributes(EncodingParameters);
		}
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE BeginWriting() override
	{
		if (State != EState::Configuring || Streams.empty()) return MF_E_INVALIDREQUEST;
		for (FStream& S : Streams)
		{
			if (!S.Input) return MF_E_INVALIDMEDIATYPE;
		}
		// The encoders' own threads start here and take the calling thread's name: they get one of their own, so
		// that a profile tells their time from the caller's.
		char CallerName[16] = {};
		pthread_getname_np(pthread_self(), CallerName, sizeof(CallerName));
		pthread_setname_np(pthread_self(), "MFEncoderWorker");
		struct FRestoreName
		{
			const char* Name;
			~FRestoreName() { pthread_setname_np(pthread_self(), Name); }
		} RestoreName{CallerName};
		for (FStream& S : Streams)
		{
			const HRESULT Hr = S.bVideo ? OpenVideoEncoder(S) : OpenAudioEncoder(S);
			if (FAILED(Hr)) return Hr;
			S.Stream = avformat_new_stream(Format, nullptr);
			if (!S.Stream) return E_OUTOFMEMORY;
			S.Stream->time_base = S.Codec->time_base;
			avcodec_parameters_from_context(S.Stream->codecpar, S.Codec);
			if (S.bVideo)
			{
				S.Stream->sample_aspect_ratio = S.Codec->sample_aspect_ratio;
				S.Stream->avg_frame_rate = S.Codec->framerate;
			}
		}
		const int Opened = avio_open(&Format->pb, Path.c_str(), AVIO_FLAG_WRITE);
		if (Opened < 0) return HResultFromAvError(Opened);
		const int Header = avformat_write_header(Format, nullptr);
		if (Header < 0) return HResultFromAvError(Header);
		{
			FHookState& Hook = Hooks();
			std::lock_guard<std::mutex> Lock(Hook.Mutex);
			for (size_t I = 0; I < Streams.size() && I < Hook.LastStreams.size(); ++I)
			{
				Hook.LastStreams[I].EncoderSettings = Streams[I].EncoderSettings;
			}
		}
		State = EState::Writing;
		Worker = std::thread([this] {
			pthread_setname_np(pthread_self(), "MFSinkWriter");
			WorkerLoop();
		});
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE WriteSample(DWORD StreamIndex, IMFSample* Sample) override
	{
		if (!Sample) return E_POINTER;
		if (StreamIndex >= Streams.size()) return MF_E_INVALIDSTREAMNUMBER;
		if (State != EState::Writing) return MF_E_INVALIDREQUEST;
		LONGLONG Time = 0;
		if (FAILED(Sample->GetSampleTime(&Time))) return MF_E_NOTACCEPTING;
		DWORD Buffers = 0;
		Sample->GetBufferCount(&Buffers);
		if (Buffers == 0) return E_INVALIDARG;
		if (InjectedFailure(Streams[StreamIndex].bVideo ? MFMediaType_Video : MFMediaType_Audio)) return E_FAIL;

		std::unique_lock<std::mutex> Lock(QueueMutex);
		if (FAILED(AsyncResult)) return AsyncResult;
		Sample->AddRef();
		Queue.push_back({StreamIndex, Sample});
		++Streams[StreamIndex].Queued;
		QueueChanged.notify_all();
		if (bThrottle)
		{
			QueueChanged.wait(Lock, [&] { return Streams[StreamIndex].Queued <= 2 || FAILED(AsyncResult); });
		}
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE SendStreamTick(DWORD StreamIndex, LONGLONG) override
	{
		if (StreamIndex >= Streams.size()) return MF_E_INVALIDSTREAMNUMBER;
		return State == EState::Writing ? S_OK : MF_E_INVALIDREQUEST;
	}

	HRESULT STDMETHODCALLTYPE Flush(DWORD StreamIndex) override
	{
		if (State != EState::Writing) return MF_E_INVALIDREQUEST;
		std::lock_guard<std::mutex> Lock(QueueMutex);
		for (auto It = Queue.begin(); It != Queue.end();)
		{
			if (StreamIndex == MF_SOURCE_READER_ALL_STREAMS || It->StreamIndex == StreamIndex)
			{
				--Streams[It->StreamIndex].Queued;
				It->Sample->Release();
				It = Queue.erase(It);
			}
			else
			{
				++It;
			}
		}
		QueueChanged.notify_all();
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE Finalize() override
	{
		if (State != EState::Writing) return MF_E_INVALIDREQUEST;
		StopWorker(false);
		State = EState::Finalized;
		HRESULT Hr = AsyncResult;
		if (SUCCEEDED(Hr))
		{
			for (FStream& S : Streams)
			{
				Hr = S.bVideo ? DrainVideo(S) : DrainAudio(S);
				if (FAILED(Hr)) break;
			}
		}
		if (SUCCEEDED(Hr))
		{
			const int Trailer = av_write_trailer(Format);
			if (Trailer < 0) Hr = HResultFromAvError(Trailer);
		}
		const int Closed = avio_closep(&Format->pb);
		if (SUCCEEDED(Hr) && Closed < 0) Hr = HResultFromAvError(Closed);
		return Hr;
	}

private:
	enum class EState { Configuring, Writing, Finalized };

	FMFSinkWriter() = default;

	// ---- Encoders ----

	HRESULT OpenVideoEncoder(FStream& S)
	{
		IMFMediaType* Target = S.Target;
		IMFAttributes* Params = S.Parameters;
		UINT32 RateNum = 30, RateDen = 1, ParNum = 1, ParDen = 1;
		MFGetAttributeRatio(Target, MF_MT_FRAME_RATE, &RateNum, &RateDen);
		MFGetAttributeRatio(Target, MF_MT_PIXEL_ASPECT_RATIO, &ParNum, &ParDen);
		if (RateNum == 0 || RateDen == 0) return MF_E_INVALIDMEDIATYPE;
		const UINT32 Profile = GetUINT32Or(Target, MF_MT_MPEG2_PROFILE, eAVEncH264VProfile_Main);
		const UINT32 KeyframeSpacing = GetUINT32Or(Target, MF_MT_MAX_KEYFRAME_SPACING, 0);
		const UINT32 MeanBitrate = GetUINT32Or(Params, CODECAPI_AVEncCommonMeanBitRate, GetUINT32Or(Target, MF_MT_AVG_BITRATE, 0));
		const UINT32 RateControl = GetUINT32Or(Params, CODECAPI_AVEncCommonRateControlMode, eAVEncCommonRateControlMode_CBR);
		const UINT32 Quality = std::min<UINT32>(100, GetUINT32Or(Params, CODECAPI_AVEncCommonQuality, 70));
		const UINT32 QualityVsSpeed = std::min<UINT32>(100, GetUINT32Or(Params, CODECAPI_AVEncCommonQualityVsSpeed, 50));
		const bool bLowLatency = GetUINT32Or(Params, CODECAPI_AVLowLatencyMode, 0) != 0;
		const bool bLimitedRange = GetUINT32Or(S.Input, MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_0_255) == MFNominalRange_16_235;
		if ((RateControl != eAVEncCommonRateControlMode_Quality) && MeanBitrate == 0) return MF_E_INVALIDMEDIATYPE;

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
		const double StreamMegapixels = double(S.Width) * double(S.Height) * double(RateNum) / double(RateDen) / 1e6;
		int32 Step = int32(std::min<UINT32>(6, QualityVsSpeed * 7 / 101));
		while (Step > 0 && MegapixelsPerSecond[Step] < 3.0 * StreamMegapixels) --Step;
		const char* Preset = Presets[Step];
		const char* ProfileName = Profile == eAVEncH264VProfile_Base ? "baseline" : (Profile == eAVEncH264VProfile_High ? "high" : "main");
		const double Crf = 51.0 - 0.41 * double(Quality);

		auto Configure = [&](AVCodecContext* C, bool bX264, AVDictionary** Options, std::string& Description) {
			C->width = S.Width;
			C->height = S.Height;
			C->time_base = AVRational{1, VideoTimeBase};
			C->framerate = AVRational{int(RateNum), int(RateDen)};
			C->sample_aspect_ratio = AVRational{int(ParNum ? ParNum : 1), int(ParDen ? ParDen : 1)};
			C->pix_fmt = AV_PIX_FMT_YUV420P;
			C->color_range = bLimitedRange ? AVCOL_RANGE_MPEG : AVCOL_RANGE_JPEG;
			C->color_primaries = AVCOL_PRI_BT709;
			C->color_trc = AVCOL_TRC_BT709;
			C->colorspace = AVCOL_SPC_BT709;
			// Eight threads at most: the presets' budgets above are for 8 cores, and every further frame thread
			// holds frames of its own (x264 on its own would take one and a half threads a core, with as many
			// pictures in flight).
			C->thread_count = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
			if (Format->oformat->flags & AVFMT_GLOBALHEADER) C->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
			if (KeyframeSpacing > 0) C->gop_size = int(KeyframeSpacing);
			C->profile = Profile == eAVEncH264VProfile_Base ? FF_PROFILE_H264_BASELINE
				: (Profile == eAVEncH264VProfile_High ? FF_PROFILE_H264_HIGH : FF_PROFILE_H264_MAIN);
			char Line[512];
			if (RateControl == eAVEncCommonRateControlMode_Quality)
			{
				if (bX264) av_dict_set(Options, "crf", std::to_string(Crf).c_str(), 0);
				else C->global_quality = int(Crf * FF_QP2LAMBDA);
				// The mean bitrate bounds the quality mode over two seconds: detailed scenes at a high quality
				// would otherwise take several times the stream's bitrate, and the encoder's time with it.
				if (MeanBitrate > 0)
				{
					C->rc_max_rate = MeanBitrate;
					C->rc_buffer_size = int(std::min<int64>(int64(MeanBitrate) * 2, INT32_MAX));
					std::snprintf(Line, sizeof(Line), "rc=quality crf=%.2f maxrate=%u bufsize=%d", Crf, MeanBitrate, C->rc_buffer_size);
				}
				else
				{
					std::snprintf(Line, sizeof(Line), "rc=quality crf=%.2f", Crf);
				}
			}
			else if (RateControl == eAVEncCommonRateControlMode_CBR)
			{
				C->bit_rate = MeanBitrate;
				C->rc_max_rate = MeanBitrate;
				C->rc_buffer_size = int(MeanBitrate);
				std::snprintf(Line, sizeof(Line), "rc=cbr bitrate=%u maxrate=%u bufsize=%u", MeanBitrate, MeanBitrate, MeanBitrate);
			}
			else
			{
				C->bit_rate = MeanBitrate;
				std::snprintf(Line, sizeof(Line), "rc=abr bitrate=%u", MeanBitrate);
			}
			if (bX264)
			{
				av_dict_set(Options, "profile", ProfileName, 0);
				av_dict_set(Options, "preset", Preset, 0);
				// The stream's timing information declares the frame rate (constant-rate input), not the 90 kHz
				// time base, which would tell players 90000 frames per second; the samples keep their own times.
				std::string Params = "force-cfr=1";
				// The stream signals the asked profile whatever the preset leaves out: x264 names the lowest
				// profile its tools need, so main and high keep CABAC, and high the 8x8 transform.
				if (Profile == eAVEncH264VProfile_High) Params += ":cabac=1:8x8dct=1";
				else if (Profile == eAVEncH264VProfile_Main) Params += ":cabac=1";
				av_dict_set(Options, "x264-params", Params.c_str(), 0);
				if (bLowLatency) av_dict_set(Options, "tune", "zerolatency", 0);
			}
			Description = std::string("profile=") + ProfileName + " " + Line + " preset=" + Preset +
				" tune=" + (bLowLatency ? "zerolatency" : "none") + " keyint=" + std::to_string(KeyframeSpacing) +
				" size=" + std::to_string(S.Width) + "x" + std::to_string(S.Height) + " rate=" + std::to_string(RateNum) + "/" +
				std::to_string(RateDen) + " range=" + (bLimitedRange ? "limited" : "full") + " colour=bt709";
		};

		if (bHardwareTransforms)
		{
			for (const FFFmpegH264Encoder& Candidate : GetFFmpegH264Encoders())
			{
				if (!Candidate.bHardware) continue;
				AVCodecContext* C = avcodec_alloc_context3(Candidate.Codec);
				AVDictionary* Options = nullptr;
				std::string Description;
				Configure(C, false, &Options, Description);
				if (avcodec_open2(C, Candidate.Codec, &Options) >= 0)
				{
					av_dict_free(&Options);
					S.Codec = C;
					S.EncoderSettings = "encoder=" + Candidate.Name + " " + Description;
					return S_OK;
				}
				av_dict_free(&Options);
				avcodec_free_context(&C);
			}
		}
		const AVCodec* X264 = avcodec_find_encoder_by_name("libx264");
		if (!X264) return MF_E_TOPO_CODEC_NOT_FOUND;
		AVCodecContext* C = avcodec_alloc_context3(X264);
		AVDictionary* Options = nullptr;
		std::string Description;
		Configure(C, true, &Options, Description);
		const int Opened = avcodec_open2(C, X264, &Options);
		av_dict_free(&Options);
		if (Opened < 0)
		{
			avcodec_free_context(&C);
			return MF_E_INVALIDMEDIATYPE;
		}
		S.Codec = C;
		S.EncoderSettings = "encoder=libx264 " + Description;
		return S_OK;
	}

	HRESULT OpenAudioEncoder(FStream& S)
	{
		const AVCodec* Aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
		if (!Aac) return MF_E_TOPO_CODEC_NOT_FOUND;
		AVCodecContext* C = avcodec_alloc_context3(Aac);
		const UINT32 BytesPerSecond = GetUINT32Or(S.Target, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 12000);
		C->sample_fmt = AV_SAMPLE_FMT_FLTP;
		C->sample_rate = S.SampleRate;
		av_channel_layout_default(&C->ch_layout, S.Channels);
		C->bit_rate = int64(BytesPerSecond) * 8;
		C->profile = FF_PROFILE_AAC_LOW;
		C->time_base = AVRational{1, S.SampleRate};
		if (Format->oformat->flags & AVFMT_GLOBALHEADER) C->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
		if (avcodec_open2(C, Aac, nullptr) < 0)
		{
			avcodec_free_context(&C);
			return MF_E_INVALIDMEDIATYPE;
		}
		S.Codec = C;
		S.EncoderSettings = "encoder=aac profile=lc channels=" + std::to_string(S.Channels) + " rate=" +
			std::to_string(S.SampleRate) + " bitrate=" + std::to_string(C->bit_rate);
		return S_OK;
	}

	// ---- The writer thread ----

	void WorkerLoop()
	{
		for (;;)
		{
			FQueuedSample Item;
			{
				std::unique_lock<std::mutex> Lock(QueueMutex);
				QueueChanged.wait(Lock, [this] { return !Queue.empty() || bWorkerStop; });
				if (Queue.empty()) return;
				Item = Queue.front();
				Queue.pop_front();
			}
			HRESULT Hr = S_OK;
			bool bDropped = false;
			{
				std::lock_guard<std::mutex> Lock(QueueMutex);
				Hr = AsyncResult;
				bDropped = bDiscard;
			}
			if (SUCCEEDED(Hr) && !bDropped)
			{
				FStream& S = Streams[Item.StreamIndex];
				Hr = S.bVideo ? EncodeVideo(S, Item.Sample) : EncodeAudio(S, Item.Sample);
			}
			Item.Sample->Release();
			std::lock_guard<std::mutex> Lock(QueueMutex);
			--Streams[Item.StreamIndex].Queued;
			if (FAILED(Hr) && SUCCEEDED(AsyncResult)) AsyncResult = Hr;
			QueueChanged.notify_all();
		}
	}

	// Ends the writer thread: after the queue has drained, or at once with the queue dropped.
	void StopWorker(bool bDropQueue)
	{
		if (!Worker.joinable()) return;
		{
			std::lock_guard<std::mutex> Lock(QueueMutex);
			bWorkerStop = true;
			bDiscard = bDropQueue;
			QueueChanged.notify_all();
		}
		Worker.join();
		for (FQueuedSample& Item : Queue) Item.Sample->Release();
		Queue.clear();
	}

	HRESULT WritePacket(FStream& S, AVPacket* Packet)
	{
		if (S.bVideo)
		{
			const auto Found = S.Durations.find(Packet->pts);
			if (Found != S.Durations.end())
			{
				Packet->duration = Found->second;
				S.Durations.erase(Found);
			}
		}
		Packet->stream_index = S.Stream->index;
		av_packet_rescale_ts(Packet, S.Codec->time_base, S.Stream->time_base);
		const int Written = av_interleaved_write_frame(Format, Packet);
		return Written < 0 ? HResultFromAvError(Written) : S_OK;
	}

	HRESULT SendAndWrite(FStream& S, const AVFrame* Frame)
	{
		const int Sent = avcodec_send_frame(S.Codec, Frame);
		if (Sent < 0 && Sent != AVERROR_EOF) return E_FAIL;
		AVPacket* Packet = av_packet_alloc();
		HRESULT Hr = S_OK;
		for (;;)
		{
			const int Received = avcodec_receive_packet(S.Codec, Packet);
			if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF) break;
			if (Received < 0)
			{
				Hr = E_FAIL;
				break;
			}
			Hr = WritePacket(S, Packet);
			av_packet_unref(Packet);
			if (FAILED(Hr)) break;
		}
		av_packet_free(&Packet);
		return Hr;
	}

	static void ReleaseLockedBuffer(void* Opaque, uint8_t*)
	{
		IMFMediaBuffer* Buffer = static_cast<IMFMediaBuffer*>(Opaque);
		Buffer->Unlock();
		Buffer->Release();
	}

	HRESULT EncodeVideo(FStream& S, IMFSample* Sample)
	{
		LONGLONG Time = 0, Duration = 0;
		Sample->GetSampleTime(&Time);
		if (FAILED(Sample->GetSampleDuration(&Duration))) Duration = 0;
		IMFMediaBuffer* Buffer = nullptr;
		if (FAILED(Sample->ConvertToContiguousBuffer(&Buffer))) return E_FAIL;
		BYTE* Data = nullptr;
		DWORD Length = 0;
		if (FAILED(Buffer->Lock(&Data, nullptr, &Length)))
		{
			Buffer->Release();
			return E_FAIL;
		}
		const size_t Luma = size_t(S.Width) * size_t(S.Height);
		const size_t Chroma = size_t(S.Width / 2) * size_t(S.Height / 2);
		if (Length < Luma + 2 * Chroma)
		{
			Buffer->Unlock();
			Buffer->Release();
			return MF_E_BUFFERTOOSMALL;
		}
		// The frame refers to the sample's buffer, which stays locked until the encoder lets go of it.
		AVFrame* Frame = av_frame_alloc();
		Frame->buf[0] = av_buffer_create(Data, Length, &FMFSinkWriter::ReleaseLockedBuffer, Buffer, AV_BUFFER_FLAG_READONLY);
		if (!Frame->buf[0])
		{
			av_frame_free(&Frame);
			Buffer->Unlock();
			Buffer->Release();
			return E_OUTOFMEMORY;
		}
		Frame->format = AV_PIX_FMT_YUV420P;
		Frame->width = S.Width;
		Frame->height = S.Height;
		Frame->data[0] = Data;
		Frame->data[1] = Data + Luma;
		Frame->data[2] = Data + Luma + Chroma;
		Frame->linesize[0] = S.Width;
		Frame->linesize[1] = S.Width / 2;
		Frame->linesize[2] = S.Width / 2;
		Frame->color_range = S.Codec->color_range;
		int64 Pts = av_rescale(Time, VideoTimeBase, HundredNsPerSecond);
		// The encoder needs rising timestamps; two frames within one tick of each other keep their order.
		if (S.LastPts != AV_NOPTS_VALUE && Pts <= S.LastPts) Pts = S.LastPts + 1;
		S.LastPts = Pts;
		Frame->pts = Pts;
		S.Durations[Pts] = std::max<int64>(0, av_rescale(Duration, VideoTimeBase, HundredNsPerSecond));
		const HRESULT Hr = SendAndWrite(S, Frame);
		av_frame_free(&Frame);
		return Hr;
	}

	HRESULT EncodePendingAudio(FStream& S, bool bFlushPartial)
	{
		const int FrameSize = S.Codec->frame_size > 0 ? S.Codec->frame_size : 1024;
		while (int32(S.Pending.size()) / S.Channels >= FrameSize || (bFlushPartial && !S.Pending.empty()))
		{
			const int Count = std::min<int>(FrameSize, int(S.Pending.size()) / S.Channels);
			if (Count <= 0)
			{
				S.Pending.clear();
				break;
			}
			AVFrame* Frame = av_frame_alloc();
			Frame->nb_samples = Count;
			Frame->format = AV_SAMPLE_FMT_FLTP;
			Frame->sample_rate = S.SampleRate;
			av_channel_layout_copy(&Frame->ch_layout, &S.Codec->ch_layout);
			if (av_frame_get_buffer(Frame, 0) < 0)
			{
				av_frame_free(&Frame);
				return E_OUTOFMEMORY;
			}
			for (int Channel = 0; Channel < S.Channels; ++Channel)
			{
				float* Out = reinterpret_cast<float*>(Frame->data[Channel]);
				for (int I = 0; I < Count; ++I) Out[I] = float(S.Pending[size_t(I) * S.Channels + Channel]) / 32768.f;
			}
			Frame->pts = S.PendingPts;
			S.PendingPts += Count;
			S.Pending.erase(S.Pending.begin(), S.Pending.begin() + size_t(Count) * S.Channels);
			const HRESULT Hr = SendAndWrite(S, Frame);
			av_frame_free(&Frame);
			if (FAILED(Hr)) return Hr;
		}
		return S_OK;
	}

	HRESULT EncodeAudio(FStream& S, IMFSample* Sample)
	{
		LONGLONG Time = 0;
		Sample->GetSampleTime(&Time);
		IMFMediaBuffer* Buffer = nullptr;
		if (FAILED(Sample->ConvertToContiguousBuffer(&Buffer))) return E_FAIL;
		BYTE* Data = nullptr;
		DWORD Length = 0;
		if (FAILED(Buffer->Lock(&Data, nullptr, &Length)))
		{
			Buffer->Release();
			return E_FAIL;
		}
		const int64 Pts = av_rescale(Time, S.SampleRate, HundredNsPerSecond);
		const int FrameSize = S.Codec->frame_size > 0 ? S.Codec->frame_size : 1024;
		if (S.PendingPts == AV_NOPTS_VALUE)
		{
			S.PendingPts = Pts;
		}
		const int64 Expected = S.PendingPts + int64(S.Pending.size()) / S.Channels;
		if (Pts > Expected + FrameSize)
		{
			S.Pending.insert(S.Pending.end(), size_t(Pts - Expected) * S.Channels, int16(0));
		}
		const int16* Samples = reinterpret_cast<const int16*>(Data);
		S.Pending.insert(S.Pending.end(), Samples, Samples + (Length / sizeof(int16)) / S.Channels * S.Channels);
		Buffer->Unlock();
		Buffer->Release();
		return EncodePendingAudio(S, false);
	}

	HRESULT DrainVideo(FStream& S) { return SendAndWrite(S, nullptr); }

	HRESULT DrainAudio(FStream& S)
	{
		const HRESULT Hr = EncodePendingAudio(S, true);
		return FAILED(Hr) ? Hr : SendAndWrite(S, nullptr);
	}

	AVFormatContext* Format = nullptr;
	std::vector<FStream> Streams;
	EState State = EState::Configuring;
	bool bThrottle = true;
	bool bHardwareTransforms = false;

	std::thread Worker;
	std::mutex QueueMutex;
	std::condition_variable QueueChanged;
	std::deque<FQueuedSample> Queue;
	bool bWorkerStop = false;
	bool bDiscard = false;
	// The first failure of the writer thread, reported by the next WriteSample and by Finalize.
	HRESULT AsyncResult = S_OK;
	std::string Path;
};
} // namespace

HRESULT MFCreateSinkWriterFromURL(LPCWSTR OutputUrl, IUnknown* ByteStream, IMFAttributes* Attributes, IMFSinkWriter** SinkWriter)
{
	if (!SinkWriter) return E_POINTER;
	*SinkWriter = nullptr;
	if (!OutputUrl || ByteStream) return E_INVALIDARG;
	if (FMediaFoundationTestHooks::GetStartupBalance() <= 0) return MF_E_NOT_INITIALIZED;
	return FMFSinkWriter::Create(Narrow(OutputUrl), Attributes, SinkWriter);
}

void FMFSinkWriterTestHooks::FailWriteSampleAfter(REFGUID MajorType, int32 AcceptedSamples)
{
	FHookState& State = Hooks();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.FailMajorType = MajorType;
	State.FailAfter = AcceptedSamples;
	State.Accepted = 0;
}

void FMFSinkWriterTestHooks::SetTransformEnumFails(bool bFails) { GTransformEnumFails.store(bFails); }
bool MFStandInTransformEnumFails() { return GTransformEnumFails.load(); }

HRESULT FMFSinkWriterTestHooks::GetLastWriterAttributes(IMFAttributes** Attributes)
{
	if (!Attributes) return E_POINTER;
	FHookState& State = Hooks();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	*Attributes = CopyAttributes(State.LastWriterAttributes);
	return *Attributes ? S_OK : MF_E_NOT_INITIALIZED;
}

HRESULT FMFSinkWriterTestHooks::GetLastStreamTypes(DWORD StreamIndex, IMFMediaType** Target, IMFMediaType** Input, IMFAttributes** Parameters)
{
	FHookState& State = Hooks();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (StreamIndex >= State.LastStreams.size()) return MF_E_INVALIDSTREAMNUMBER;
	const FStreamRecord& Record = State.LastStreams[StreamIndex];
	if (Target) *Target = CopyType(Record.Target);
	if (Input) *Input = CopyType(Record.Input);
	if (Parameters) *Parameters = CopyAttributes(Record.Parameters);
	return S_OK;
}

std::string FMFSinkWriterTestHooks::GetLastEncoderSettings(DWORD StreamIndex)
{
	FHookState& State = Hooks();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return StreamIndex < State.LastStreams.size() ? State.LastStreams[StreamIndex].EncoderSettings : std::string();
}

void FMFSinkWriterTestHooks::Reset()
{
	FHookState& State = Hooks();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.ClearRecord();
	State.FailAfter = -1;
	State.Accepted = 0;
	GTransformEnumFails.store(false);
}
