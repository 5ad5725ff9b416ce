// EncodeRingBufferToFile: writes the frames now held in the video ring to a file of their own, through a second
// encoder driven directly on the calling thread while the recording goes on.
#include "EncoderFactory.h"
#include "EvenSize.h"
#include "HAL/FileManager.h"
#include "MediaFoundationVideoEncoder.h"
#include "RecordingOutputPath.h"
#include "RuntimeVideoEncoder.h"

bool FRuntimeVideoEncoder::EncodeRingBufferToFile(const FString& OutputBasePath)
{
	if (VideoRing.IsEmpty())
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
	if (!E.SetupEncoder(RoundDownToEven(Frames[0].Width), RoundDownToEven(Frames[0].Height), FrameRate,
			Settings.VideoBitrate > 0 ? Settings : FRuntimeEncoderSettings(), false, false, -1.f,
			WithRecordingEnding(OutputBasePath, TEXT("_crash_recovery.mp4"))))
	{
		return false;
	}

	if (!E.TryOpenWriter())
	{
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
