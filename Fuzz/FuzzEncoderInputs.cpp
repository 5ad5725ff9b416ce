// The MP4 writer fed arbitrary frame sizes and audio packets, as sources that miss the requested size and
// audio of any channel count and rate would feed it. No fault; a stream size beyond what H.264 encodes never
// opens, and a file that was finalised holds a video stream.
#include "CoreMinimal.h"
#include "CapturedAudioPacket.h"
#include "CapturedVideoFrame.h"
#include "MediaFoundationVideoEncoder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// Reaches the writer operations the encoder thread calls, on the calling thread, as a ring write-out does.
class FFuzzEncoder : public FMediaFoundationVideoEncoder
{
public:
	bool Open(int32 InWidth, int32 InHeight, int32 Rate, bool bTimesByCount, bool bAudio, int32 AudioRate, const std::string& Path)
	{
		Width = InWidth;
		Height = InHeight;
		FrameRate = Rate;
		bFrameRateIndependent = bTimesByCount;
		bEnableAudio = bAudio;
		AudioSampleRate = AudioRate;
		// The fastest encoder settings: the inputs are the point, not the coding.
		Settings.WIN_QualityVsSpeed = 0;
		Settings.WIN_bUseLowLatencyEncoding = true;
		OutputPath = FString(UTF8_TO_TCHAR(Path.c_str()));
		if (!TryOpenWriter()) return false;
		PrepareI420Buffer();
		return true;
	}
	bool Video(const FCapturedVideoFrame& Frame) { return WriteVideo(Frame); }
	bool Audio(const FCapturedAudioPacket& Packet) { return WriteAudio(Packet); }
	void Close(bool bFinalize)
	{
		if (bFinalize) Finalize();
		ReleaseWriter();
	}
};

struct FReader
{
	const uint8_t* Data;
	size_t Size;
	size_t At = 0;
	uint8_t Byte() { return At < Size ? Data[At++] : 0; }
	uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
	bool Done() const { return At >= Size; }
};

const std::string& OutputPath()
{
	static const std::string Path =
		(std::filesystem::temp_directory_path() / ("zorva-fuzz-encoder-" + std::to_string(::getpid()) + ".mp4")).string();
	return Path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FReader In{Data, Size};
	const uint8_t SizeByte = In.Byte();
	// Mostly small streams (encoding is the slow part); now and then sizes that must be refused.
	const bool bHuge = SizeByte == 0xFF;
	const int32 Width = bHuge ? 46342 : 2 + (SizeByte % 31) * 2;
	const int32 Height = bHuge ? 180 : 2 + (In.Byte() % 31) * 2;
	const uint8_t Flags = In.Byte();
	const bool bAudio = (Flags & 1) != 0;
	const int32 AudioRate = (Flags & 2) ? 44100 : 48000;
	const int32 Rate = 1 + (Flags >> 2) % 120;

	FFuzzEncoder Encoder;
	if (!Encoder.Open(Width, Height, Rate, (Flags & 0x80) != 0, bAudio, AudioRate, OutputPath()))
	{
		if (!bHuge && std::filesystem::exists(OutputPath()) && std::filesystem::file_size(OutputPath()) > 0) std::abort();
		return 0;
	}
	if (bHuge) std::abort();

	int64 Timestamp = 0;
	int32 Frames = 0;
	bool bFailed = false;
	for (int32 Item = 0; Item < 12 && !In.Done() && !bFailed; ++Item)
	{
		const uint8_t Kind = In.Byte();
		Timestamp += int64(In.Word()) * 100;
		if ((Kind & 1) == 0)
		{
			FCapturedVideoFrame Frame;
			Frame.Width = int32(In.Byte() % 72) - 4;
			Frame.Height = int32(In.Byte() % 72) - 4;
			Frame.Timestamp = Timestamp;
			Frame.PixelFormat = 2;
			const int64 Wanted = int64(FMath::Max(Frame.Width, 0)) * FMath::Max(Frame.Height, 0) * 4;
			// Sometimes fewer pixels than the size says.
			const int64 Given = (Kind & 2) ? Wanted / 2 : Wanted;
			Frame.Pixels.SetNumUninitialized(int32(Given));
			for (int64 I = 0; I < Given; ++I) Frame.Pixels[int32(I)] = uint8(In.Byte() ^ uint8(I));
			if (Encoder.Video(Frame)) ++Frames;
		}
		else
		{
			static const int32 Rates[] = {0, 8000, 22050, 44100, 48000, 96000, 192000, 7};
			const int32 Channels = In.Byte() % 9;
			const int32 PacketRate = Rates[In.Byte() % 8];
			const int32 Samples = In.Word() % 4097;
			TArray<float> Pcm;
			Pcm.SetNumUninitialized(Samples);
			for (int32 I = 0; I < Samples; ++I)
			{
				uint32_t Bits = uint32_t(In.Byte()) << 24 | uint32_t(In.Byte()) << 16 | uint32_t(I);
				std::memcpy(&Pcm[I], &Bits, sizeof(float));
			}
			FCapturedAudioPacket Packet;
			Packet.Buffer.CopyPCMData(Pcm.GetData(), Samples, Channels, PacketRate);
			Packet.Timestamp = Timestamp;
			if (bAudio && Frames > 0 && !Encoder.Audio(Packet)) bFailed = true;
		}
	}
	Encoder.Close(Frames > 0 && !bFailed);
	return 0;
}
