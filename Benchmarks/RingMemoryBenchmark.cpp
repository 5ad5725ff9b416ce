// Peak memory of a 10-second 1080p30 last-seconds ring, against the pixel bytes of the frames it holds.
#include "BufferOnlyVideoEncoder.h"
#include "LaunchEngineLoop.h"
#include "VarivuvUvavoDuvevedeSettings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Kilobytes of the process's peak resident memory (VmHWM) or current one (VmRSS).
long ReadStatusKb(const char* Key)
{
	std::ifstream Status("/proc/self/status");
	std::string Line;
	while (std::getline(Status, Line))
		if (Line.rfind(Key, 0) == 0) return std::stol(Line.substr(Line.find(':') + 1));
	return 0;
}
} // namespace

int main()
{
	FScopedTestEngine Engine;
	constexpr int32 W = 1920, H = 1080, Fps = 30;
	constexpr float Window = 10.f;
	constexpr int32 Pushed = 20 * Fps;

	const long BaseKb = ReadStatusKb("VmRSS:");
	long HeldFrames = 0;
	{
		TSharedPtr<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FBufferOnlyVideoEncoder, ESPMode::ThreadSafe>();
		Encoder->SetupEncoder(W, H, Fps, FRuntimeEncoderSettings(), false, false, Window, *FString((std::filesystem::temp_directory_path() / "zorva-ring-benchmark").string()));
		Encoder->StartEncoder();
		// Twenty seconds of frames: the ring keeps the last ten.
		for (int32 I = 0; I < Pushed; ++I)
		{
			FCapturedVideoFrame Frame;
			Frame.Width = W;
			Frame.Height = H;
			Frame.Timestamp = int64(I) * 10000000 / Fps;
			Frame.Pixels.SetNumUninitialized(W * H * 4);
			// Touch every page, as a real capture does.
			for (int32 B = 0; B < Frame.Pixels.Num(); B += 4096) Frame.Pixels[B] = uint8(I);
			Encoder->PushVideoFrame(Frame);
		}
		HeldFrames = Window * Fps + 1;
		Encoder->StopEncoder();
	}
	const long PeakKb = ReadStatusKb("VmHWM:");
	const double PixelBytes = double(HeldFrames) * W * H * 4;
	const double PeakBytes = double(PeakKb - BaseKb) * 1024.0;
	std::printf("Last-seconds ring, %dx%d at %d fps, %.0f s window (%ld frames held)\n", W, H, Fps, Window, HeldFrames);
	std::printf("  frames' pixel bytes  : %.1f MB\n", PixelBytes / 1e6);
	std::printf("  peak memory growth   : %.1f MB\n", PeakBytes / 1e6);
	std::printf("  ratio (peak / pixels): %.3f (goal: at most 1.1)\n", PeakBytes / PixelBytes);
	return 0;
}
