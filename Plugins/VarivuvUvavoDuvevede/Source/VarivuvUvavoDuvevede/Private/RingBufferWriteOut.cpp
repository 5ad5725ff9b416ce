// EncodeRingBufferToFile: writes the frames now held in the video ring to a file of their own, through a second
// encoder driven directly on the calling thread while the recording goes on.
#include "EncoderFactory.h"
#include "HAL/FileManager.h"
#include "MediaFoundationVideoEncoder.h"
#include "Misc/Paths.h"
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

	const int32 FileWidth = (Frames[0].Width / 2) * 2;
	const int32 FileHeight = (Frames[0].Height / 2) * 2;

	FString Path = OutputBasePath;
	if (!Path.EndsWith(TEXT(".mp4"), ESearchCase::IgnoreCase))
	{
		Path += TEXT("_crash_recovery.mp4");
	}
	IFileManager& FileManager = IFileManager::Get();
	Path = FileManager.ConvertToAbsolutePathForExternalAppForWrite(*Path);
	const FString Folder = FPaths::GetPath(Path);
	if (!FileManager.DirectoryExists(*Folder) && !FileManager.MakeDirectory(*Folder, true))
	{
		return false;
	}

	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> WriterEncoder = CreateEncoderForGPU();
	if (!WriterEncoder)
	{
		return false;
	}
	FRuntimeVideoEncoder& E = *WriterEncoder;
	E.Width = FileWidth;
	E.Height = FileHeight;
	E.FrameRate = FrameRate >= 1 ? FrameRate : 30;
	if (Settings.VideoBitrate > 0)
	{
		E.Settings = Settings;
	}
	E.bFrameRateIndependent = false;
	E.bEnableAudio = false;
	E.OutputPath = Path;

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

	return bWritten && FileManager.FileSize(*Path) > 0;
}
