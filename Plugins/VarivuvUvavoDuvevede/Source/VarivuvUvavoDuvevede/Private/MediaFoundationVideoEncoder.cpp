#include "MediaFoundationVideoEncoder.h"

#include "HardwareEncoderProbe.h"
#include "SampleBuffer.h"

#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "Windows/AllowWindowsPlatformTypes.h"
#include <codecapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
template <typename T>
void SafeRelease(T*& Object)
{
	if (Object)
	{
		Object->Release();
		Object = nullptr;
	}
}

constexpr uint32 AudioChannels = 2;
// Video sample buffers kept for reuse: enough for the samples the sink writer queues in real time; a writer
// further behind gets buffers of its own that are freed after use.
constexpr int32 MaxPooledSampleBuffers = 4;
// 192 kbit/s.
constexpr uint32 AudioAverageBytesPerSecond = 24000;
// AAC LC, level 2.
constexpr uint32 AacProfileLevel = 0x29;

uint32 ProfileValue(ERuntimeEncoderProfile Profile)
{
	switch (Profile)
	{
	case ERuntimeEncoderProfile::Profile_Baseline: return eAVEncH264VProfile_Base;
	case ERuntimeEncoderProfile::Profile_High: return eAVEncH264VProfile_High;
	case ERuntimeEncoderProfile::Profile_Main:
	default: return eAVEncH264VProfile_Main;
	}
}
} // namespace

FMediaFoundationVideoEncoder::~FMediaFoundationVideoEncoder()
{
	// The thread must stop while this part of the object still exists: it calls the writer operations.
	FRuntimeVideoEncoder::StopEncoder();
	EndThread();
	ReleaseMediaObjects();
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

	IMFAttributes* WriterAttributes = nullptr;
	if (FAILED(MFCreateAttributes(&WriterAttributes, 3)))
	{
		return false;
	}
	// Opens the writer with the attribute store, which is released on every path from here.
	const bool bOpened = [this, WriterAttributes]() -> bool {
		if (FAILED(WriterAttributes->SetUINT32(MF_SINK_WRITER_DISABLE_THROTTLING, 1)) ||
			FAILED(WriterAttributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1)) ||
			FAILED(WriterAttributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, 0)))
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
			SafeRelease(AudioOutputType);
			if (FAILED(MFCreateMediaType(&AudioOutputType)) ||
				FAILED(AudioOutputType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) ||
				FAILED(AudioOutputType->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC)) ||
				FAILED(AudioOutputType->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) ||
				FAILED(AudioOutputType->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32(AudioSampleRate))) ||
				FAILED(AudioOutputType->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, AudioChannels)) ||
				FAILED(AudioOutputType->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, AudioAverageBytesPerSecond)) ||
				FAILED(AudioOutputType->SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, AacProfileLevel)) ||
				FAILED(SinkWriter->AddStream(AudioOutputType, reinterpret_cast<DWORD*>(&AudioStreamIndex))))
			{
				return false;
			}
			SafeRelease(AudioInputType);
			if (FAILED(MFCreateMediaType(&AudioInputType)) ||
				FAILED(AudioInputType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) ||
				FAILED(AudioInputType->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM)) ||
				FAILED(AudioInputType->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) ||
				FAILED(AudioInputType->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32(AudioSampleRate))) ||
				FAILED(AudioInputType->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, AudioChannels)) ||
				FAILED(SinkWriter->SetInputMediaType(AudioStreamIndex, AudioInputType, nullptr)))
			{
				return false;
			}
		}

		SafeRelease(VideoOutputType);
		if (FAILED(MFCreateMediaType(&VideoOutputType)) ||
			FAILED(VideoOutputType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video)) ||
			FAILED(VideoOutputType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264)) ||
			FAILED(VideoOutputType->SetUINT32(MF_MT_AVG_BITRATE, uint32(Settings.VideoBitrate))) ||
			FAILED(VideoOutputType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)) ||
			FAILED(VideoOutputType->SetUINT32(MF_MT_MAX_KEYFRAME_SPACING, uint32(Settings.KEYFRAME_INTERVAL))) ||
			FAILED(MFSetAttributeSize(VideoOutputType, MF_MT_FRAME_SIZE, uint32(Width), uint32(Height))) ||
			FAILED(MFSetAttributeRatio(VideoOutputType, MF_MT_FRAME_RATE, uint32(FrameRate), 1)) ||
			FAILED(MFSetAttributeRatio(VideoOutputType, MF_MT_PIXEL_ASPECT_RATIO, 1, 1)) ||
			FAILED(VideoOutputType->SetUINT32(MF_MT_MPEG2_PROFILE, ProfileValue(Settings.Profile))) ||
			FAILED(SinkWriter->AddStream(VideoOutputType, reinterpret_cast<DWORD*>(&VideoStreamIndex))))
		{
			return false;
		}
		SafeRelease(VideoInputType);
		if (FAILED(MFCreateMediaType(&VideoInputType)) ||
			FAILED(VideoInputType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video)) ||
			FAILED(VideoInputType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_IYUV)) ||
			FAILED(VideoInputType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)) ||
			FAILED(MFSetAttributeSize(VideoInputType, MF_MT_FRAME_SIZE, uint32(Width), uint32(Height))) ||
			FAILED(MFSetAttributeRatio(VideoInputType, MF_MT_FRAME_RATE, uint32(FrameRate), 1)) ||
			FAILED(MFSetAttributeRatio(VideoInputType, MF_MT_PIXEL_ASPECT_RATIO, 1, 1)))
		{
			return false;
		}

		IMFAttributes* EncodingParameters = nullptr;
		if (FAILED(MFCreateAttributes(&EncodingParameters, 3)))
		{
			return false;
		}
		const bool bQuality = Settings.RCMode != ERuntimeEncoderRCMode::RC_Bitrate;
		bool bParametersSet = SUCCEEDED(EncodingParameters->SetUINT32(CODECAPI_AVEncCommonRateControlMode,
			bQuality ? eAVEncCommonRateControlMode_Quality : eAVEncCommonRateControlMode_CBR));
		if (bParametersSet && bQuality)
		{
			bParametersSet = SUCCEEDED(EncodingParameters->SetUINT32(CODECAPI_AVEncCommonQuality, uint32(Settings.TargetQuality)));
		}
		bParametersSet = bParametersSet &&
			SUCCEEDED(EncodingParameters->SetUINT32(CODECAPI_AVEncCommonQualityVsSpeed, uint32(Settings.WIN_QualityVsSpeed))) &&
			SUCCEEDED(EncodingParameters->SetUINT32(CODECAPI_AVEncCommonMeanBitRate, uint32(Settings.VideoBitrate))) &&
			SUCCEEDED(EncodingParameters->SetUINT32(CODECAPI_AVLowLatencyMode, Settings.WIN_bUseLowLatencyEncoding ? 1 : 0)) &&
			SUCCEEDED(SinkWriter->SetInputMediaType(VideoStreamIndex, VideoInputType, EncodingParameters));
		EncodingParameters->Release();
		if (!bParametersSet)
		{
			return false;
		}

		return SUCCEEDED(SinkWriter->BeginWriting());
	}();
	WriterAttributes->Release();
	if (!bOpened)
	{
		return false;
	}

	VideoSampleTime = 0;
	AudioSampleTime = 0;
	// No frame before the first: its duration is one frame interval.
	PreviousVideoTimestamp = -1;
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
	ConvertedAudio.Empty();
}

void FMediaFoundationVideoEncoder::Finalize()
{
	if (SinkWriter)
	{
		SinkWriter->Finalize();
	}
}

const FCapturedVideoFrame& FMediaFoundationVideoEncoder::FitFrame(const FCapturedVideoFrame& Frame)
{
	if (Frame.Width == Width && Frame.Height == Height)
	{
		return Frame;
	}
	// Nearest-neighbour scaling: sources that miss the requested size do so rarely, and the file keeps one size.
	ScaledFrame.Width = Width;
	ScaledFrame.Height = Height;
	ScaledFrame.Timestamp = Frame.Timestamp;
	ScaledFrame.PixelFormat = Frame.PixelFormat;
	ScaledFrame.Pixels.SetNumUninitialized(int32(int64(Width) * Height * 4));
	const uint32* Source = reinterpret_cast<const uint32*>(Frame.Pixels.GetData());
	uint32* Dest = reinterpret_cast<uint32*>(ScaledFrame.Pixels.GetData());
	for (int32 Y = 0; Y < Height; ++Y)
	{
		const int32 SourceY = int32((int64(Y) * Frame.Height) / Height);
		const uint32* SourceRow = Source + int64(SourceY) * Frame.Width;
		uint32* DestRow = Dest + int64(Y) * Width;
		for (int32 X = 0; X < Width; ++X)
		{
			DestRow[X] = SourceRow[(int64(X) * Frame.Width) / Width];
		}
	}
	return ScaledFrame;
}

bool FMediaFoundationVideoEncoder::WriteVideo(const FCapturedVideoFrame& InFrame)
{
	if (InFrame.Width < 1 || InFrame.Height < 1 || int64(InFrame.Pixels.Num()) < int64(InFrame.Width) * InFrame.Height * 4 ||
		int64(I420Buffer.Num()) < I420Bytes(Width, Height))
	{
		return false;
	}
	const FCapturedVideoFrame& Frame = FitFrame(InFrame);
	ConvertBGRAToI420(Frame.Width, Frame.Height, Frame.Pixels.GetData(), Frame.Width * 4, PlaneY, PlaneU, PlaneV,
		StrideY, StrideU, StrideV);

	int64 Duration = 0;
	if (bFrameRateIndependent)
	{
		UINT64 FrameInterval = 0;
		MFFrameRateToAverageTimePerFrame(uint32(FrameRate), 1, &FrameInterval);
		Duration = int64(FrameInterval);
	}
	else
	{
		VideoSampleTime = InFrame.Timestamp;
		if (PreviousVideoTimestamp < 0)
		{
			UINT64 FrameInterval = 0;
			MFFrameRateToAverageTimePerFrame(uint32(FrameRate), 1, &FrameInterval);
			Duration = int64(FrameInterval);
		}
		else
		{
			Duration = InFrame.Timestamp - PreviousVideoTimestamp;
		}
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
	if (!SinkWriter)
	{
		return false;
	}
	const int64 Length = I420Bytes(Width, Height);
	if (Length > int64(I420Buffer.Num()))
	{
		return false;
	}
	IMFMediaBuffer* Buffer = nullptr;
	IMFSample* Sample = nullptr;
	bool bWritten = false;
	if (SUCCEEDED(TakeSampleBuffer(DWORD(Length), &Buffer)))
	{
		DWORD MaxLength = 0;
		BYTE* Data = nullptr;
		if (SUCCEEDED(Buffer->GetMaxLength(&MaxLength)) && SUCCEEDED(Buffer->Lock(&Data, nullptr, nullptr)))
		{
			std::memcpy(Data, I420Buffer.GetData(), SIZE_T(Length));
			bWritten = SUCCEEDED(Buffer->Unlock()) && SUCCEEDED(Buffer->SetCurrentLength(DWORD(Length))) &&
				SUCCEEDED(MFCreateSample(&Sample)) && SUCCEEDED(Sample->AddBuffer(Buffer)) &&
				SUCCEEDED(Sample->SetSampleTime(VideoSampleTime)) && SUCCEEDED(Sample->SetSampleDuration(Duration)) &&
				SUCCEEDED(SinkWriter->WriteSample(VideoStreamIndex, Sample));
		}
	}
	SafeRelease(Buffer);
	SafeRelease(Sample);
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
	const HRESULT Result = MFCreateMemoryBuffer(Length, Buffer);
	if (SUCCEEDED(Result) && SampleBuffers.Num() < MaxPooledSampleBuffers)
	{
		(*Buffer)->AddRef();
		SampleBuffers.Add(*Buffer);
	}
	return Result;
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

	// The stream is declared stereo at AudioSampleRate: other packets are converted to it, so that their
	// samples neither play at the wrong speed nor swap channels.
	const Audio::TSampleBuffer<float>& Source = Packet.Buffer;
	Audio::TSampleBuffer<float> Converted;
	const Audio::TSampleBuffer<float>* Stereo = &Source;
	const int32 SourceChannels = Source.GetNumChannels();
	const int32 SourceRate = Source.GetSampleRate();
	if (SourceChannels != int32(AudioChannels) || SourceRate != AudioSampleRate)
	{
		if (SourceChannels < 1 || SourceRate < 1)
		{
			return false;
		}
		const int32 SourceFrames = Source.GetNumSamples() / SourceChannels;
		const int32 Frames = int32((int64(SourceFrames) * AudioSampleRate + SourceRate / 2) / SourceRate);
		ConvertedAudio.SetNumUninitialized(Frames * int32(AudioChannels));
		const float* In = Source.GetData();
		const double Step = double(SourceRate) / double(AudioSampleRate);
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			const double Position = Frame * Step;
			const int32 Index = FMath::Min(int32(Position), SourceFrames - 1);
			const int32 Next = FMath::Min(Index + 1, SourceFrames - 1);
			const float Fraction = float(Position - Index);
			for (int32 Channel = 0; Channel < int32(AudioChannels); ++Channel)
			{
				// Mono feeds both sides; of more channels the front pair is kept.
				const int32 From = FMath::Min(Channel, SourceChannels - 1);
				const float A = In[Index * SourceChannels + From];
				const float B = In[Next * SourceChannels + From];
				ConvertedAudio[Frame * int32(AudioChannels) + Channel] = A + (B - A) * Fraction;
			}
		}
		Converted.CopyPCMData(ConvertedAudio.GetData(), ConvertedAudio.Num(), int32(AudioChannels), AudioSampleRate);
		Stereo = &Converted;
	}

	const int64 Duration = int64(Stereo->GetSampleDuration() * 10000000.0f);
	Audio::TSampleBuffer<int16> Int16Buffer;
	Int16Buffer = *Stereo;
	const int32 NumSamples = Int16Buffer.GetNumSamples();
	const DWORD Bytes = DWORD(NumSamples) * sizeof(int16);

	IMFMediaBuffer* Buffer = nullptr;
	IMFSample* Sample = nullptr;
	bool bWritten = false;
	if (SUCCEEDED(MFCreateAlignedMemoryBuffer(Bytes, MF_1_BYTE_ALIGNMENT, &Buffer)))
	{
		BYTE* Data = nullptr;
		if (SUCCEEDED(Buffer->Lock(&Data, nullptr, nullptr)))
		{
			if (Bytes > 0)
			{
				std::memcpy(Data, Int16Buffer.GetData(), Bytes);
			}
			bWritten = SUCCEEDED(Buffer->Unlock()) && SUCCEEDED(Buffer->SetCurrentLength(Bytes)) &&
				SUCCEEDED(MFCreateSample(&Sample)) && SUCCEEDED(Sample->SetSampleTime(AudioSampleTime)) &&
				SUCCEEDED(Sample->SetSampleDuration(Duration)) && SUCCEEDED(Sample->AddBuffer(Buffer)) &&
				SUCCEEDED(SinkWriter->WriteSample(AudioStreamIndex, Sample));
		}
	}
	SafeRelease(Buffer);
	SafeRelease(Sample);
	if (bWritten && bFrameRateIndependent)
	{
		AudioSampleTime += Duration;
	}
	return bWritten;
}

namespace
{
// One row pair of 2 x 2 blocks, from block column First to Last (exclusive).
inline void ConvertBlocks(const uint8* Row0, const uint8* Row1, uint8* Y0, uint8* Y1, uint8* U, uint8* V, int32 First, int32 Last)
{
	for (int32 J = First; J < Last; ++J)
	{
		const uint8* P00 = Row0 + 8 * J;
		const uint8* P01 = P00 + 4;
		const uint8* P10 = Row1 + 8 * J;
		const uint8* P11 = P10 + 4;
		// The weights sum to 255, so no luma exceeds 254.
		Y0[2 * J] = uint8((54 * P00[2] + 183 * P00[1] + 18 * P00[0]) >> 8);
		Y0[2 * J + 1] = uint8((54 * P01[2] + 183 * P01[1] + 18 * P01[0]) >> 8);
		Y1[2 * J] = uint8((54 * P10[2] + 183 * P10[1] + 18 * P10[0]) >> 8);
		Y1[2 * J + 1] = uint8((54 * P11[2] + 183 * P11[1] + 18 * P11[0]) >> 8);
		const int32 B = (P00[0] + P01[0] + P10[0] + P11[0]) >> 2;
		const int32 G = (P00[1] + P01[1] + P10[1] + P11[1]) >> 2;
		const int32 R = (P00[2] + P01[2] + P10[2] + P11[2]) >> 2;
		// Both stay within 2..254: no limiting is needed after the arithmetic shift.
		U[J] = uint8(((127 * B - 97 * G - 29 * R) >> 8) + 128);
		V[J] = uint8(((127 * R - 115 * G - 11 * B) >> 8) + 128);
	}
}

#if defined(__x86_64__) || defined(_M_X64)
// The same arithmetic on 32 pixels of each row at once, with multiply-add kernels in place of separate channel
// planes. Luma: each channel biased by -128 fits a signed byte, so 18, 183 and 54 can be the unsigned side of
// a byte multiply-add; the biased sum lies within -32640..32385 and the bias comes back as +32640 before the
// shift. Chroma: the four channel sums of a block come from one byte reorder and pair sums, their averages go
// back to bytes and meet the chroma weights the same way. Every intermediate fits in 16 bits.
struct FI420Constants
{
	__m256i Bias;        // -128 on each byte
	__m256i LumaWeights; // 18, 183, 54, 0 per pixel
	__m256i PairOrder;   // bytes of two neighbouring pixels side by side, channel by channel
	__m256i ByteOnes;
	__m256i WordOnes;
	__m256i UWeights;    // 127, -97, -29, 0 per block
	__m256i VWeights;    // -11, -115, 127, 0 per block
	__m256i LumaOffset;  // 32640 = 255 x 128
	__m256i GroupOrder;  // undoes the lane order of packing twice: 4-byte groups 0, 2, 4, 6 | 1, 3, 5, 7
};

__attribute__((target("avx2"))) inline FI420Constants I420Constants()
{
	FI420Constants T;
	T.Bias = _mm256_set1_epi8(int8(0x80));
	T.LumaWeights = _mm256_set1_epi32(int32(18 | (183 << 8) | (54 << 16)));
	T.PairOrder = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
		0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
	T.ByteOnes = _mm256_set1_epi8(1);
	T.WordOnes = _mm256_set1_epi16(1);
	T.UWeights = _mm256_set1_epi32(int32(uint32(uint8(127)) | (uint32(uint8(-97)) << 8) | (uint32(uint8(-29)) << 16)));
	T.VWeights = _mm256_set1_epi32(int32(uint32(uint8(-11)) | (uint32(uint8(-115)) << 8) | (uint32(uint8(127)) << 16)));
	T.LumaOffset = _mm256_set1_epi16(32640);
	T.GroupOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
	return T;
}

// Biased luma sums of 8 pixels as 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i BiasedLuma(__m256i Pixels, const FI420Constants& K)
{
	return _mm256_madd_epi16(_mm256_maddubs_epi16(K.LumaWeights, _mm256_xor_si256(Pixels, K.Bias)), K.WordOnes);
}

// Luma of 32 pixels, in order.
__attribute__((target("avx2"))) inline __m256i Luma32(const __m256i* Px, const FI420Constants& K)
{
	const __m256i Low = _mm256_packs_epi32(BiasedLuma(Px[0], K), BiasedLuma(Px[1], K));
	const __m256i High = _mm256_packs_epi32(BiasedLuma(Px[2], K), BiasedLuma(Px[3], K));
	const __m256i L = _mm256_srli_epi16(_mm256_add_epi16(Low, K.LumaOffset), 8);
	const __m256i H = _mm256_srli_epi16(_mm256_add_epi16(High, K.LumaOffset), 8);
	return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(L, H), K.GroupOrder);
}

// Channel averages of 4 blocks (16-bit B, G, R, A each): blocks 0, 1 | 2, 3.
__attribute__((target("avx2"))) inline __m256i BlockAverages(__m256i Top, __m256i Bottom, const FI420Constants& K)
{
	const __m256i T = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Top, K.PairOrder), K.ByteOnes);
	const __m256i B = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Bottom, K.PairOrder), K.ByteOnes);
	return _mm256_srli_epi16(_mm256_add_epi16(T, B), 2);
}

__attribute__((target("avx2"))) void ConvertRowPairAVX2(const uint8* Row0, const uint8* Row1, uint8* Y0, uint8* Y1, uint8* U, uint8* V, int32 Blocks)
{
	const FI420Constants K = I420Constants();
	int32 J = 0;
	for (; J + 16 <= Blocks; J += 16)
	{
		__m256i Top[4], Bottom[4];
		for (int32 I = 0; I < 4; ++I)
		{
			Top[I] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row0 + 8 * J + 32 * I));
			Bottom[I] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row1 + 8 * J + 32 * I));
		}
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(Y0 + 2 * J), Luma32(Top, K));
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(Y1 + 2 * J), Luma32(Bottom, K));

		// Averages as bytes, one block per 32-bit lane: blocks 0, 1, 4, 5 | 2, 3, 6, 7 and 8 more likewise.
		const __m256i First = _mm256_packus_epi16(BlockAverages(Top[0], Bottom[0], K), BlockAverages(Top[1], Bottom[1], K));
		const __m256i Second = _mm256_packus_epi16(BlockAverages(Top[2], Bottom[2], K), BlockAverages(Top[3], Bottom[3], K));
		// Before the shift chroma lies within -32130..32385; after it, within -126..126.
		const __m256i Cb = _mm256_srai_epi16(_mm256_packs_epi32(
			_mm256_madd_epi16(_mm256_maddubs_epi16(First, K.UWeights), K.WordOnes),
			_mm256_madd_epi16(_mm256_maddubs_epi16(Second, K.UWeights), K.WordOnes)), 8);
		const __m256i Cr = _mm256_srai_epi16(_mm256_packs_epi32(
			_mm256_madd_epi16(_mm256_maddubs_epi16(First, K.VWeights), K.WordOnes),
			_mm256_madd_epi16(_mm256_maddubs_epi16(Second, K.VWeights), K.WordOnes)), 8);
		// +128 by flipping the sign bit. Bytes in pairs of blocks: U 01 45 89 CD, V 01 45 89 CD | U 23 67 AB EF, V 23 67 AB EF.
		const __m256i Packed = _mm256_xor_si256(_mm256_packs_epi16(Cb, Cr), K.Bias);
		const __m128i Low = _mm256_castsi256_si128(Packed);
		const __m128i High = _mm256_extracti128_si256(Packed, 1);
		_mm_storeu_si128(reinterpret_cast<__m128i*>(U + J), _mm_unpacklo_epi16(Low, High));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(V + J), _mm_unpackhi_epi16(Low, High));
	}
	ConvertBlocks(Row0, Row1, Y0, Y1, U, V, J, Blocks);
}

// The same kernels on 16 pixels of each row, for processors without AVX2. Within one 128-bit register the
// packs keep the order, so nothing needs putting back.
__attribute__((target("ssse3"))) void ConvertRowPairSSSE3(const uint8* Row0, const uint8* Row1, uint8* Y0, uint8* Y1, uint8* U, uint8* V, int32 Blocks)
{
	const __m128i Bias = _mm_set1_epi8(int8(0x80));
	const __m128i LumaWeights = _mm_set1_epi32(int32(18 | (183 << 8) | (54 << 16)));
	const __m128i PairOrder = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
	const __m128i ByteOnes = _mm_set1_epi8(1);
	const __m128i WordOnes = _mm_set1_epi16(1);
	const __m128i UWeights = _mm_set1_epi32(int32(uint32(uint8(127)) | (uint32(uint8(-97)) << 8) | (uint32(uint8(-29)) << 16)));
	const __m128i VWeights = _mm_set1_epi32(int32(uint32(uint8(-11)) | (uint32(uint8(-115)) << 8) | (uint32(uint8(127)) << 16)));
	const __m128i LumaOffset = _mm_set1_epi16(32640);
	auto BiasedLuma = [&](__m128i Pixels) __attribute__((target("ssse3"))) {
		return _mm_madd_epi16(_mm_maddubs_epi16(LumaWeights, _mm_xor_si128(Pixels, Bias)), WordOnes);
	};
	auto Luma16 = [&](const __m128i* Px) __attribute__((target("ssse3"))) {
		const __m128i Low = _mm_srli_epi16(_mm_add_epi16(_mm_packs_epi32(BiasedLuma(Px[0]), BiasedLuma(Px[1])), LumaOffset), 8);
		const __m128i High = _mm_srli_epi16(_mm_add_epi16(_mm_packs_epi32(BiasedLuma(Px[2]), BiasedLuma(Px[3])), LumaOffset), 8);
		return _mm_packus_epi16(Low, High);
	};
	auto BlockAverages = [&](__m128i Top, __m128i Bottom) __attribute__((target("ssse3"))) {
		const __m128i T = _mm_maddubs_epi16(_mm_shuffle_epi8(Top, PairOrder), ByteOnes);
		const __m128i B = _mm_maddubs_epi16(_mm_shuffle_epi8(Bottom, PairOrder), ByteOnes);
		return _mm_srli_epi16(_mm_add_epi16(T, B), 2);
	};
	auto Chroma = [&](__m128i First, __m128i Second, __m128i Weights) __attribute__((target("ssse3"))) {
		return _mm_srai_epi16(_mm_packs_epi32(_mm_madd_epi16(_mm_maddubs_epi16(First, Weights), WordOnes),
			_mm_madd_epi16(_mm_maddubs_epi16(Second, Weights), WordOnes)), 8);
	};
	int32 J = 0;
	for (; J + 8 <= Blocks; J += 8)
	{
		__m128i Top[4], Bottom[4];
		for (int32 I = 0; I < 4; ++I)
		{
			Top[I] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row0 + 8 * J + 16 * I));
			Bottom[I] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row1 + 8 * J + 16 * I));
		}
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Y0 + 2 * J), Luma16(Top));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Y1 + 2 * J), Luma16(Bottom));
		const __m128i First = _mm_packus_epi16(BlockAverages(Top[0], Bottom[0]), BlockAverages(Top[1], Bottom[1]));
		const __m128i Second = _mm_packus_epi16(BlockAverages(Top[2], Bottom[2]), BlockAverages(Top[3], Bottom[3]));
		const __m128i Packed = _mm_xor_si128(_mm_packs_epi16(Chroma(First, Second, UWeights), Chroma(First, Second, VWeights)), Bias);
		_mm_storel_epi64(reinterpret_cast<__m128i*>(U + J), Packed);
		_mm_storel_epi64(reinterpret_cast<__m128i*>(V + J), _mm_unpackhi_epi64(Packed, Packed));
	}
	ConvertBlocks(Row0, Row1, Y0, Y1, U, V, J, Blocks);
}

// Read during static initialisation, perhaps before the compiler's own CPU detection has run: it runs first.
const bool GCpuDetected = (__builtin_cpu_init(), true);
const bool GHasAVX2 = GCpuDetected && __builtin_cpu_supports("avx2");
const bool GHasSSSE3 = GCpuDetected && __builtin_cpu_supports("ssse3");
#endif
} // namespace

void FMediaFoundationVideoEncoder::ConvertBGRAToI420(int32 InWidth, int32 InHeight, const uint8* Source,
	int32 SourceStride, uint8* DestY, uint8* DestU, uint8* DestV, int32 DestStrideY, int32 DestStrideU, int32 DestStrideV)
{
	const int32 BlockRows = InHeight >> 1;
	const int32 BlockColumns = InWidth >> 1;
	for (int32 I = 0; I < BlockRows; ++I)
	{
		const uint8* Row0 = Source + int64(2 * I) * SourceStride;
		const uint8* Row1 = Row0 + SourceStride;
		uint8* Y0 = DestY + int64(2 * I) * DestStrideY;
		uint8* Y1 = Y0 + DestStrideY;
		uint8* U = DestU + int64(I) * DestStrideU;
		uint8* V = DestV + int64(I) * DestStrideV;
#if defined(__x86_64__) || defined(_M_X64)
		if (GHasAVX2)
		{
			ConvertRowPairAVX2(Row0, Row1, Y0, Y1, U, V, BlockColumns);
			continue;
		}
		if (GHasSSSE3)
		{
			ConvertRowPairSSSE3(Row0, Row1, Y0, Y1, U, V, BlockColumns);
			continue;
		}
#endif
		ConvertBlocks(Row0, Row1, Y0, Y1, U, V, 0, BlockColumns);
	}
}
