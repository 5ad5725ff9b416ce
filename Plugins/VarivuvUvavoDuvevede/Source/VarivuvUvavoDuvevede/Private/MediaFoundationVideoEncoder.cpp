#include "MediaFoundationVideoEncoder.h"

#include "BGRAToI420.h"
#include "ComRelease.h"
#include "FrameFitting.h"
#include "HardwareEncoderProbe.h"
#include "MediaFoundationMediaTypes.h"
#include "SampleBuffer.h"

#include <cstring>

namespace
{
// Video sample buffers kept for reuse: enough for the samples the sink writer queues in real time; a writer
// further behind gets buffers of its own that are freed after use.
constexpr int32 MaxPooledSampleBuffers = 4;
// The sample rates an audio packet may have to be converted to the stream's.
constexpr int32 MinPacketSampleRate = 8000;
constexpr int32 MaxPacketSampleRate = 384000;

int64 FrameInterval(int32 FrameRate)
{
	UINT64 Interval = 0;
	MFFrameRateToAverageTimePerFrame(uint32(FrameRate), 1, &Interval);
	return int64(Interval);
}
} // namespace

FMediaFoundationVideoEncoder::~FMediaFoundationVideoEncoder()
{
	// The thread must stop while this part of the object still exists: it calls the writer operations.
	FRuntimeVideoEncoder::StopEncoder();
	EndThread();
	ReleaseMediaObjects();
}

void FMediaFoundationVideoEncoder::ConvertBGRAToI420(int32 InWidth, int32 InHeight, const uint8* Source, int32 SourceStride,
	uint8* DestY, uint8* DestU, uint8* DestV, int32 DestStrideY, int32 DestStrideU, int32 DestStrideV)
{
	::ConvertBGRAToI420(InWidth, InHeight, Source, SourceStride, DestY, DestU, DestV, DestStrideY, DestStrideU, DestStrideV);
}

void FMediaFoundationVideoEncoder::ReleaseMediaObjects()
{
	SafeRelease(VideoInputType);
	SafeRelease(VideoOutputType);
	SafeRelease(AudioInputType);
	SafeRelease(AudioOutputType);
	SafeRelease(SinkWriter);
	for (IMFMediaBuffer*& Buffer : SampleBuffers)
	{
		SafeRelease(Buffer);
	}
	SampleBuffers.Empty();
}

bool FMediaFoundationVideoEncoder::OpenWriter()
{
	if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_FULL)))
	{
		return false;
	}
	bMediaFoundationStarted = true;

	ProbeH264Encoders();

	// The attribute store and the encoding parameters are released on every path; the types stay in the fields.
	IMFAttributes* WriterAttributes = nullptr;
	IMFAttributes* EncodingParameters = nullptr;
	const bool bOpened = [&]() -> bool {
		if (!MakeSinkWriterAttributes(WriterAttributes))
		{
			return false;
		}
		SafeRelease(SinkWriter);
		if (FAILED(MFCreateSinkWriterFromURL(*OutputPath, nullptr, WriterAttributes, &SinkWriter)))
		{
			return false;
		}
		if (bEnableAudio)
		{
			if (!MakeAudioOutputType(AudioOutputType, AudioSampleRate) ||
				FAILED(SinkWriter->AddStream(AudioOutputType, reinterpret_cast<DWORD*>(&AudioStreamIndex))) ||
				!MakeAudioInputType(AudioInputType, AudioSampleRate) ||
				FAILED(SinkWriter->SetInputMediaType(AudioStreamIndex, AudioInputType, nullptr)))
			{
				return false;
			}
		}
		return MakeVideoOutputType(VideoOutputType, Settings, Width, Height, FrameRate) &&
			SUCCEEDED(SinkWriter->AddStream(VideoOutputType, reinterpret_cast<DWORD*>(&VideoStreamIndex))) &&
			MakeVideoInputType(VideoInputType, Width, Height, FrameRate) && MakeEncodingParameters(EncodingParameters, Settings) &&
			SUCCEEDED(SinkWriter->SetInputMediaType(VideoStreamIndex, VideoInputType, EncodingParameters)) &&
			SUCCEEDED(SinkWriter->BeginWriting());
	}();
	SafeRelease(EncodingParameters);
	SafeRelease(WriterAttributes);
	if (!bOpened)
	{
		return false;
	}

	VideoSampleTime = 0;
	AudioSampleTime = 0;
	// No frame before the first: its duration is one frame interval.
	PreviousVideoTimestamp = -1;
	AudioConformer.Reset();
	return true;
}

void FMediaFoundationVideoEncoder::CloseWriter()
{
	ReleaseMediaObjects();
	if (bMediaFoundationStarted)
	{
		bMediaFoundationStarted = false;
		MFShutdown();
	}
	ScaledFrame.Pixels.Empty();
	ConformedAudio.Empty();
}

void FMediaFoundationVideoEncoder::Finalize()
{
	if (SinkWriter)
	{
		SinkWriter->Finalize();
	}
}

bool FMediaFoundationVideoEncoder::WriteVideo(const FCapturedVideoFrame& InFrame)
{
	if (InFrame.Width < 1 || InFrame.Height < 1 || int64(InFrame.Pixels.Num()) < int64(InFrame.Width) * InFrame.Height * 4 ||
		int64(I420Buffer.Num()) < I420Bytes(Width, Height))
	{
		return false;
	}
	const FCapturedVideoFrame& Frame = FitFrameToSize(InFrame, Width, Height, ScaledFrame);
	ConvertBGRAToI420(Frame.Width, Frame.Height, Frame.Pixels.GetData(), Frame.Width * 4, PlaneY, PlaneU, PlaneV,
		StrideY, StrideU, StrideV);

	int64 Duration = 0;
	if (bFrameRateIndependent)
	{
		Duration = FrameInterval(FrameRate);
	}
	else
	{
		VideoSampleTime = InFrame.Timestamp;
		Duration = PreviousVideoTimestamp < 0 ? FrameInterval(FrameRate) : InFrame.Timestamp - PreviousVideoTimestamp;
		PreviousVideoTimestamp = InFrame.Timestamp;
	}

	const bool bWritten = WriteI420Sample(Duration);
	if (bFrameRateIndependent)
	{
		VideoSampleTime += Duration;
	}
	return bWritten;
}

bool FMediaFoundationVideoEncoder::WriteI420Sample(int64 Duration)
{
	const int64 Length = I420Bytes(Width, Height);
	if (!SinkWriter || Length > int64(I420Buffer.Num()))
	{
		return false;
	}
	IMFMediaBuffer* Buffer = nullptr;
	const bool bWritten = SUCCEEDED(TakeSampleBuffer(DWORD(Length), &Buffer)) &&
		WriteSample(VideoStreamIndex, Buffer, I420Buffer.GetData(), DWORD(Length), VideoSampleTime, Duration);
	SafeRelease(Buffer);
	return bWritten;
}

HRESULT FMediaFoundationVideoEncoder::TakeSampleBuffer(DWORD Length, IMFMediaBuffer** Buffer)
{
	for (IMFMediaBuffer* Pooled : SampleBuffers)
	{
		DWORD MaxLength = 0;
		Pooled->AddRef();
		if (Pooled->Release() == 1 && SUCCEEDED(Pooled->GetMaxLength(&MaxLength)) && MaxLength >= Length)
		{
			Pooled->AddRef();
			*Buffer = Pooled;
			return S_OK;
		}
	}
	HRESULT Result = MFCreateMemoryBuffer(Length, Buffer);
	// A new buffer must answer for its size too, as the pooled ones have above; only the answer's success counts.
	DWORD MaxLength = 0;
	if (SUCCEEDED(Result)) Result = (*Buffer)->GetMaxLength(&MaxLength);
	if (FAILED(Result))
	{
		SafeRelease(*Buffer);
		return Result;
	}
	if (SampleBuffers.Num() < MaxPooledSampleBuffers)
	{
		(*Buffer)->AddRef();
		SampleBuffers.Add(*Buffer);
	}
	return Result;
}

bool FMediaFoundationVideoEncoder::WriteSample(DWORD StreamIndex, IMFMediaBuffer* Buffer, const void* Data, DWORD Bytes,
	int64 Time, int64 Duration)
{
	BYTE* Locked = nullptr;
	if (FAILED(Buffer->Lock(&Locked, nullptr, nullptr)))
	{
		return false;
	}
	if (Bytes > 0)
	{
		std::memcpy(Locked, Data, Bytes);
	}
	IMFSample* Sample = nullptr;
	const bool bWritten = SUCCEEDED(Buffer->Unlock()) && SUCCEEDED(Buffer->SetCurrentLength(Bytes)) &&
		SUCCEEDED(MFCreateSample(&Sample)) && SUCCEEDED(Sample->AddBuffer(Buffer)) && SUCCEEDED(Sample->SetSampleTime(Time)) &&
		SUCCEEDED(Sample->SetSampleDuration(Duration)) && SUCCEEDED(SinkWriter->WriteSample(StreamIndex, Sample));
	SafeRelease(Sample);
	return bWritten;
}

bool FMediaFoundationVideoEncoder::WriteAudio(const FCapturedAudioPacket& Packet)
{
	if (!SinkWriter)
	{
		return false;
	}
	if (!bFrameRateIndependent)
	{
		AudioSampleTime = Packet.Timestamp;
	}

	// The stream is declared stereo at AudioSampleRate: other packets are conformed to it, so that their samples
	// neither play at the wrong speed nor swap channels.
	const Audio::TSampleBuffer<float>& Source = Packet.Buffer;
	Audio::TSampleBuffer<float> Conformed;
	const Audio::TSampleBuffer<float>* Stereo = &Source;
	const int32 SourceChannels = Source.GetNumChannels();
	if (SourceChannels != int32(MediaFoundationAudioChannels) || Source.GetSampleRate() != AudioSampleRate)
	{
		const int32 SourceRate = Source.GetSampleRate();
		// No audio device runs below 8 kHz or above 384 kHz: such a packet is not sound, and converting it would
		// blow a few samples up into minutes of audio. It is left out; the recording goes on.
		if (SourceChannels >= 1 && SourceRate >= 1 && (SourceRate < MinPacketSampleRate || SourceRate > MaxPacketSampleRate))
		{
			return true;
		}
		const int32 SourceFrames = SourceChannels > 0 ? Source.GetNumSamples() / SourceChannels : 0;
		if (!AudioConformer.Conform(Source.GetData(), SourceFrames, SourceChannels, SourceRate, AudioSampleRate, ConformedAudio))
		{
			return false;
		}
		Conformed.CopyPCMData(ConformedAudio.GetData(), ConformedAudio.Num(), int32(MediaFoundationAudioChannels), AudioSampleRate);
		Stereo = &Conformed;
	}

	const int64 Duration = int64(Stereo->GetSampleDuration() * 10000000.0f);
	Audio::TSampleBuffer<int16> Int16Buffer;
	Int16Buffer = *Stereo;
	const DWORD Bytes = DWORD(Int16Buffer.GetNumSamples()) * sizeof(int16);

	IMFMediaBuffer* Buffer = nullptr;
	const bool bWritten = SUCCEEDED(MFCreateAlignedMemoryBuffer(Bytes, MF_1_BYTE_ALIGNMENT, &Buffer)) &&
		WriteSample(AudioStreamIndex, Buffer, Int16Buffer.GetData(), Bytes, AudioSampleTime, Duration);
	SafeRelease(Buffer);
	if (bWritten && bFrameRateIndependent)
	{
		AudioSampleTime += Duration;
	}
	return bWritten;
}
