// EncodeRingBufferToFile: writes the frames now held in the video ring to a file of their own, through a second
// encoder driven directly on the calling thread while the recording goes on.
#include "EncoderFactory.h"
#include "EvenSize.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "MediaFoundationVideoEncoder.h"
#include "Misc/Paths.h"
#include "RecordingOutputPath.h"
#include "RuntimeVideoEncoder.h"

namespace
{
// A disk without room for one frame of the picture, uncompressed, is full for a recording: the write-out would
// fail after it had taken the frames.
bool HasRoomForAFrame(const FString& OutputPath, int32 Width, int32 Height)
{
	uint64 TotalBytes = 0, FreeBytes = 0;
	if (!FPlatformMisc::GetDiskTotalAndFreeSpace(FPaths::GetPath(OutputPath), TotalBytes, FreeBytes))
	{
		return true;
	}
	return FreeBytes >= uint64(FRuntimeVideoEncoder::I420Bytes(FMath::Max(Width, 0), FMath::Max(Height, 0)));
}
} // namespace

bool FRuntimeVideoEncoder::EncodeRingBufferToFile(const FString& OutputBasePath)
{
	// Everything that can refuse the write-out runs before a frame leaves the ring, so that a refused one (no
	// encoder, a bad name, a folder that cannot be written) leaves the window whole for a retry elsewhere.
	int32 FirstWidth = 0, FirstHeight = 0;
	if (!VideoRing.ReadOldest([&](const FCapturedVideoFrame& Oldest) {
			FirstWidth = Oldest.Width;
			FirstHeight = Oldest.Height;
		}))
	{
		return false;
	}

	// The file is set up as any recording is: even size, this recording's rate, its settings unless they have no
	// bitrate, no audio and no window.
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> WriterEncoder = CreateEncoderForGPU();
	if (!WriterEncoder)
	{
		return false;
	}
	FRuntimeVideoEncoder& E = *WriterEncoder;
	if (!E.SetupEncoder(RoundDownToEven(FirstWidth), RoundDownToEven(FirstHeight), FrameRate,
			Settings.VideoBitrate > 0 ? Settings : FRuntimeEncoderSettings(), false, false, -1.f,
			WithRecordingEnding(OutputBasePath, TEXT("_crash_recovery.mp4"))) ||
		!HasRoomForAFrame(E.OutputPath, FirstWidth, FirstHeight))
	{
		return false;
	}

	if (!E.TryOpenWriter())
	{
		return false;
	}

	TArray<FCapturedVideoFrame> Frames;
	{
		FCapturedVideoFrame Frame;
		while (VideoRing.Pop(Frame))
		{
			Frames.Add(MoveTemp(Frame));
		}
	}
	if (Frames.IsEmpty())
	{
		// The encoder thread of a normal recording took them meanwhile: there is nothing to write.
		E.ReleaseWriter();
		IFileManager::Get().Delete(*E.OutputPath);
		return false;
	}

	const int64 Base = Frames[0].Timestamp;
	E.PrepareI420Buffer();
	bool bWritten = true;
	for (FCapturedVideoFrame& Frame : Frames)
	{
		Frame.Timestamp -= Base;
		if (!E.WriteVideo(Frame))
		{
			bWritten = false;
			break;
		}
	}
	if (bWritten)
	{
		E.Finalize();
	}
	E.ReleaseWriter();

	return bWritten && IFileManager::Get().FileSize(*E.OutputPath) > 0;
}
