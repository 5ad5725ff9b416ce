// The sink writer of the stand-in: writes H.264 and AAC streams into an MPEG-4 file through FFmpeg
// (libavformat's mp4 muxer, libavcodec's H.264 encoders and its native AAC encoder). How the attributes reach the
// encoders is told in SinkWriterOptions.h.
//
// Timing: sample times and durations arrive in 100 ns and are rescaled once, here, to the streams' time bases
// (1/90000 for video, 1/sample-rate for audio). Video durations carry into the container; the audio stream is
// made continuous from its first sample time (SinkWriterAudio.h). Samples are encoded on the writer's own thread
// (SinkWriterQueue.h). Finalize drains the encoders and writes the index (the moov box); a writer released
// without it leaves the file incomplete.
#include "ComRelease.h"
#include "FFmpegH264Encoders.h"
#include "InjectedFailures.h"
#include "MFAttributesImpl.h"
#include "MFStartupState.h"
#include "SinkWriterConfiguration.h"
#include "SinkWriterOptions.h"
#include "SinkWriterStream.h"
#include "SinkWriterQueue.h"
#include "EncoderThreadPriority.h"
#include "mfapi.h"
#include "mfreadwrite.h"

#include "Containers/UnrealString.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <memory>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr HRESULT MF_E_UNSUPPORTED_BYTESTREAM_TYPE = HRESULT(0xC00D36C4);
constexpr HRESULT MF_E_NOTACCEPTING = HRESULT(0xC00D36B5);

// Whether the file at Path could be written, asked without creating or changing it: an existing file must be a
// writable regular file, a new one needs a writable folder.
HRESULT CheckWritable(const std::string& Path)
{
	struct stat St;
	if (::stat(Path.c_str(), &St) == 0)
	{
		// Folders are ruled out first because access would report a writable folder as writable.
		if (S_ISDIR(St.st_mode)) return E_ACCESSDENIED;
		return ::access(Path.c_str(), W_OK) == 0 ? S_OK : HResultFromAvError(AVERROR(errno));
	}
	// Only a missing entry leads on to the folder check; other errors, such as a parent that may
	// not be searched, are returned as they are.
	if (errno != ENOENT) return HResultFromAvError(AVERROR(errno));
	const std::string::size_type Slash = Path.find_last_of('/');
	// "clip.mp4" gives ".", "/clip.mp4" gives "/", and "/out/clip.mp4" gives "/out".
	const std::string Folder = Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/") : Path.substr(0, Slash);
	if (::stat(Folder.c_str(), &St) != 0) return HResultFromAvError(AVERROR(errno));
	if (!S_ISDIR(St.st_mode)) return HResultFromAvError(AVERROR(ENOTDIR));
	// Creating an entry in a folder needs search permission as well as write permission.
	return ::access(Folder.c_str(), W_OK | X_OK) == 0 ? S_OK : HResultFromAvError(AVERROR(errno));
}

// The record keeps copies so that a caller who reuses or edits a type afterwards does not alter
// it. Null stays null, which BeginWriting reads as an input type not yet set.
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

class FMFSinkWriter final : public TComObject<IMFSinkWriter>
{
public:
	// Every check that can fail comes before the writer is constructed, so the error paths have
	// nothing to free. From then on the writer owns the muxer context.
	static HRESULT Create(const std::string& Path, IMFAttributes* Attributes, IMFSinkWriter** Out)
	{
		ConfigureFFmpegLogging();
		const std::string::size_type Dot = Path.find_last_of('.');
		std::string Extension = Dot == std::string::npos ? std::string() : Path.substr(Dot + 1);
		// "Clip.MP4" is accepted as "mp4", while a path without a dot leaves the extension empty
		// and is refused. The lambda takes unsigned char because tolower is undefined for negative
		// values.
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
		Writer->Options = ReadSinkWriterOptions(Attributes);
		// The configuration shares the caller's attribute store instead of copying it; its
		// destructor gives this reference back.
		if (Attributes) Attributes->AddRef();
		Writer->Configuration->Attributes = Attributes;
		// Recorded at creation, so the test hooks can already see a writer that has no streams.
		// Later calls fill the same shared object under its mutex.
		RecordSinkWriterConfiguration(Writer->Configuration);
		*Out = Writer;
		return S_OK;
	}

	~FMFSinkWriter() override
	{
		// The queue's thread encodes through Streams and Format, so it must be stopped before
		// either is freed.
		Queue.Stop(true);
		for (FWriterStream& S : Streams) avcodec_free_context(&S.Codec);
		if (Format)
		{
			// After Finalize, pb is already null and this does nothing; it matters for a writer
			// released while its file is open.
			avio_closep(&Format->pb);
			avformat_free_context(Format);
		}
	}

	HRESULT STDMETHODCALLTYPE AddStream(IMFMediaType* TargetMediaType, DWORD* StreamIndex) override
	{
		if (!TargetMediaType || !StreamIndex) return E_POINTER;
		if (State != EState::Configuring) return MF_E_INVALIDREQUEST;
		FWriterStream S;
		if (const HRESULT Hr = ReadStreamTarget(TargetMediaType, S.Target); FAILED(Hr)) return Hr;
		// The index handed out is the position in both Streams and Configuration->Streams. The two
		// lists must grow together, as later calls use one index for both.
		Streams.push_back(std::move(S));
		*StreamIndex = DWORD(Streams.size() - 1);
		std::lock_guard<std::mutex> Lock(Configuration->Mutex);
		Configuration->Streams.emplace_back().Target = CopyType(TargetMediaType);
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE SetInputMediaType(DWORD StreamIndex, IMFMediaType* InputMediaType, IMFAttributes* EncodingParameters) override
	{
		if (!InputMediaType) return E_POINTER;
		if (StreamIndex >= Streams.size()) return MF_E_INVALIDSTREAMNUMBER;
		if (State != EState::Configuring) return MF_E_INVALIDREQUEST;
		if (const HRESULT Hr = CheckStreamInput(Streams[StreamIndex].Target, InputMediaType); FAILED(Hr)) return Hr;
		std::lock_guard<std::mutex> Lock(Configuration->Mutex);
		FSinkWriterConfiguration::FStream& Types = Configuration->Streams[StreamIndex];
		// A second call replaces the earlier types, so their references go first. The check above
		// has passed by now, which means a refused type leaves the earlier ones in place.
		SafeRelease(Types.Input);
		SafeRelease(Types.Parameters);
		Types.Input = CopyType(InputMediaType);
		Types.Parameters = CopyAttributes(EncodingParameters);
		return S_OK;
	}

	// The streams' encoders and their places in the container.
	HRESULT OpenEncoders()
	{
		for (size_t I = 0; I < Streams.size(); ++I)
		{
			FWriterStream& S = Streams[I];
			FSinkWriterConfiguration::FStream& Types = Configuration->Streams[I];
			const HRESULT Hr = S.Target.bVideo ? OpenVideoEncoder(S, Types) : OpenAudioEncoder(S, Types);
			if (FAILED(Hr)) return Hr;
			S.Stream = avformat_new_stream(Format, nullptr);
			if (!S.Stream) return E_OUTOFMEMORY;
			S.Stream->time_base = S.Codec->time_base;
			avcodec_parameters_from_context(S.Stream->codecpar, S.Codec);
			if (S.Target.bVideo)
			{
				S.Stream->sample_aspect_ratio = S.Codec->sample_aspect_ratio;
				S.Stream->avg_frame_rate = S.Codec->framerate;
			}
		}
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE BeginWriting() override
	{
		if (State != EState::Configuring || Streams.empty()) return MF_E_INVALIDREQUEST;
		std::lock_guard<std::mutex> Lock(Configuration->Mutex);
		for (const FSinkWriterConfiguration::FStream& Types : Configuration->Streams)
		{
			if (!Types.Input) return MF_E_INVALIDMEDIATYPE;
		}
		// The encoders' own threads start here and take the starting thread's name and priority: they are started
		// from a thread of their own, so that a profile tells their time from the caller's and they run behind the
		// renderer without lowering the caller.
		HRESULT Hr = S_OK;
		std::thread Opener([&] {
			pthread_setname_np(pthread_self(), "MFEncoderWorker");
			LowerThisThreadsPriorityForEncoding();
			Hr = OpenEncoders();
		});
		Opener.join();
		if (FAILED(Hr)) return Hr;
		const int Opened = avio_open(&Format->pb, Path.c_str(), AVIO_FLAG_WRITE);
		if (Opened < 0) return HResultFromAvError(Opened);
		const int Header = avformat_write_header(Format, nullptr);
		if (Header < 0) return HResultFromAvError(Header);
		State = EState::Writing;
		Queue.Start(Streams.size(), [this](DWORD Index, IMFSample* Sample) { return Streams[Index].EncodeSample(Format, Sample); }, "MFSinkWriter");
		return S_OK;
	}

	// Checks the sample on the calling thread and then queues it for encoding.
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
		// Comes after the validity checks, so a sample refused by them does not count towards the
		// number of accepted samples set by the tests.
		if (SinkWriterInjectsFailure(Streams[StreamIndex].Target.bVideo ? MFMediaType_Video : MFMediaType_Audio)) return E_FAIL;
		return Queue.Push(StreamIndex, Sample, Options.bThrottle);
	}

	// Checks its arguments only; a tick puts nothing into the file.
	HRESULT STDMETHODCALLTYPE SendStreamTick(DWORD StreamIndex, LONGLONG) override
	{
		if (StreamIndex >= Streams.size()) return MF_E_INVALIDSTREAMNUMBER;
		return State == EState::Writing ? S_OK : MF_E_INVALIDREQUEST;
	}

	HRESULT STDMETHODCALLTYPE Flush(DWORD StreamIndex) override
	{
		if (State != EState::Writing) return MF_E_INVALIDREQUEST;
		Queue.Flush(StreamIndex);
		return S_OK;
	}

	HRESULT STDMETHODCALLTYPE Finalize() override
	{
		if (State != EState::Writing) return MF_E_INVALIDREQUEST;
		// The queue has to stop before the loop below, which drains the same encoders from the
		// calling thread.
		HRESULT Hr = Queue.Stop(false);
		// Set whatever the result, so a failed Finalize cannot be repeated.
		State = EState::Finalized;
		for (FWriterStream& S : Streams)
		{
			// After the first failure the remaining streams are not drained and no trailer is
			// written, but the file is still closed.
			if (FAILED(Hr)) break;
			Hr = S.Drain(Format);
		}
		if (SUCCEEDED(Hr))
		{
			const int Trailer = av_write_trailer(Format);
			if (Trailer < 0) Hr = HResultFromAvError(Trailer);
		}
		const int Closed = avio_closep(&Format->pb);
		// Buffered data may be written only on closing, so an error can first show here. It is
		// reported only if nothing failed earlier.
		if (SUCCEEDED(Hr) && Closed < 0) Hr = HResultFromAvError(Closed);
		return Hr;
	}

private:
	// The state only moves forward. Streams and types are accepted in Configuring, samples in
	// Writing, and nothing more in Finalized.
	enum class EState { Configuring, Writing, Finalized };

	FMFSinkWriter() = default;

	HRESULT OpenVideoEncoder(FWriterStream& S, FSinkWriterConfiguration::FStream& Types)
	{
		FVideoEncoderOptions Video;
		if (const HRESULT Hr = ReadVideoEncoderOptions(S.Target, Types.Target, Types.Input, Types.Parameters, Video); FAILED(Hr))
		{
			return Hr;
		}
		// A hardware encoder where one opens with these options, else libx264.
		std::vector<std::pair<const AVCodec*, std::string>> Candidates;
		if (Options.bHardwareTransforms)
		{
			for (const FFFmpegH264Encoder& Candidate : GetFFmpegH264Encoders())
			{
				if (Candidate.bHardware) Candidates.emplace_back(Candidate.Codec, Candidate.Name);
			}
		}
		const AVCodec* X264 = avcodec_find_encoder_by_name("libx264");
		if (!X264 && Candidates.empty()) return MF_E_TOPO_CODEC_NOT_FOUND;
		// Candidates are tried in list order, so adding libx264 last makes it the fallback.
		if (X264) Candidates.emplace_back(X264, "libx264");
		for (const auto& [Codec, Name] : Candidates)
		{
			// Each candidate gets a fresh context and option dictionary, because avcodec_open2
			// removes the entries it uses and a context that failed to open is not reused.
			AVCodecContext* C = avcodec_alloc_context3(Codec);
			AVDictionary* Private = nullptr;
			std::string Description;
			const bool bX264 = Codec == X264;
			ApplyVideoEncoderOptions(Video, C, bX264, &Private, Description);
			SetGlobalHeader(C);
			const int Opened = avcodec_open2(C, Codec, &Private);
			av_dict_free(&Private);
			if (Opened >= 0)
			{
				S.Codec = C;
				Types.EncoderSettings = "encoder=" + Name + " " + Description;
				return S_OK;
			}
			avcodec_free_context(&C);
		}
		// With libx264 present, a refusal by all candidates is blamed on the settings; with
		// hardware encoders alone, it counts as having no usable encoder.
		return X264 ? MF_E_INVALIDMEDIATYPE : MF_E_TOPO_CODEC_NOT_FOUND;
	}

	HRESULT OpenAudioEncoder(FWriterStream& S, FSinkWriterConfiguration::FStream& Types)
	{
		const AVCodec* Aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
		if (!Aac) return MF_E_TOPO_CODEC_NOT_FOUND;
		AVCodecContext* C = avcodec_alloc_context3(Aac);
		ApplyAudioEncoderOptions(S.Target, Types.Target, C, Types.EncoderSettings);
		SetGlobalHeader(C);
		if (avcodec_open2(C, Aac, nullptr) < 0)
		{
			avcodec_free_context(&C);
			return MF_E_INVALIDMEDIATYPE;
		}
		S.Codec = C;
		// The encoder sets frame_size while opening, so the framer can only be configured
		// afterwards.
		S.Framer.Configure(S.Target.Channels, S.Target.SampleRate, C->frame_size);
		return S_OK;
	}

	// Puts the codec headers into the context's extradata instead of the packets, where the
	// container asks for that. The flag takes effect only if set before avcodec_open2.
	void SetGlobalHeader(AVCodecContext* C) const
	{
		if (Format->oformat->flags & AVFMT_GLOBALHEADER) C->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	}

	AVFormatContext* Format = nullptr;
	std::string Path;
	FSinkWriterOptions Options;
	// Shared with the test record, so it can be read after the writer is gone.
	std::shared_ptr<FSinkWriterConfiguration> Configuration = std::make_shared<FSinkWriterConfiguration>();
	std::vector<FWriterStream> Streams;
	EState State = EState::Configuring;
	FSampleQueue Queue;
};
} // namespace

HRESULT MFCreateSinkWriterFromURL(LPCWSTR OutputUrl, IUnknown* ByteStream, IMFAttributes* Attributes, IMFSinkWriter** SinkWriter)
{
	if (!SinkWriter) return E_POINTER;
	*SinkWriter = nullptr;
	// Output goes to a path only; a byte stream is refused rather than ignored.
	if (!OutputUrl || ByteStream) return E_INVALIDARG;
	if (MediaFoundationStartupBalance() <= 0) return MF_E_NOT_INITIALIZED;
	return FMFSinkWriter::Create(TCHAR_TO_UTF8(OutputUrl), Attributes, SinkWriter);
}
