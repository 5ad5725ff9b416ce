// ConvertBGRAToI420 against libyuv's ARGBToI420 on the same frames, and the encoder core with its MP4 writer
// against FFmpeg's command line encoding the same raw frames with the same settings. One run each; the program
// prints times and ratios.
#include "BufferOnlyVideoEncoder.h"
#include "LaunchEngineLoop.h"
#include "MediaFoundationVideoEncoder.h"
#include "VarivuvUvavoDuvevede.h"
#include "VarivuvUvavoDuvevedeSettings.h"

#include <benchmark/benchmark.h>
#include <libyuv/convert.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<uint8> MakePicture(int32 W, int32 H, uint32 Seed)
{
	std::vector<uint8> Pixels(size_t(W) * H * 4);
	std::mt19937 Random(Seed);
	for (int32 Y = 0; Y < H; ++Y)
		for (int32 X = 0; X < W; ++X)
		{
			uint8* P = &Pixels[(size_t(Y) * W + X) * 4];
			P[0] = uint8(X + Seed * 3);
			P[1] = uint8(Y * 2 + Seed);
			P[2] = uint8((X ^ Y) + (Random() & 15));
			P[3] = 255;
		}
	return Pixels;
}

void ReferenceConvert(int32 W, int32 H, const uint8* S, uint8* Y, uint8* U, uint8* V)
{
	for (int32 I = 0; I < H / 2; ++I)
		for (int32 J = 0; J < W / 2; ++J)
		{
			int32 R = 0, G = 0, B = 0;
			for (int32 Dy = 0; Dy < 2; ++Dy)
				for (int32 Dx = 0; Dx < 2; ++Dx)
				{
					const uint8* P = S + (size_t(2 * I + Dy) * W + 2 * J + Dx) * 4;
					const int32 L = (54 * P[2] + 183 * P[1] + 18 * P[0]) >> 8;
					Y[size_t(2 * I + Dy) * W + 2 * J + Dx] = uint8(L > 255 ? 255 : L);
					B += P[0];
					G += P[1];
					R += P[2];
				}
			R >>= 2, G >>= 2, B >>= 2;
			auto Clamp = [](int32 X) { return uint8(X < 0 ? 0 : (X > 255 ? 255 : X)); };
			U[size_t(I) * (W / 2) + J] = Clamp(((127 * B - 97 * G - 29 * R) >> 8) + 128);
			V[size_t(I) * (W / 2) + J] = Clamp(((127 * R - 115 * G - 11 * B) >> 8) + 128);
		}
}

struct FPlanes
{
	std::vector<uint8> Data;
	uint8 *Y, *U, *V;
	FPlanes(int32 W, int32 H) : Data(size_t(W) * H * 3 / 2)
	{
		Y = Data.data();
		U = Y + size_t(W) * H;
		V = U + size_t(W / 2) * (H / 2);
	}
};

void BM_ConvertBGRAToI420(benchmark::State& State)
{
	const int32 W = int32(State.range(0)), H = int32(State.range(1));
	const std::vector<uint8> Picture = MakePicture(W, H, 1);
	FPlanes Out(W, H);
	for (auto _ : State)
	{
		FMediaFoundationVideoEncoder::ConvertBGRAToI420(W, H, Picture.data(), W * 4, Out.Y, Out.U, Out.V, W, W / 2, W / 2);
		benchmark::ClobberMemory();
	}
	FPlanes Expected(W, H);
	ReferenceConvert(W, H, Picture.data(), Expected.Y, Expected.U, Expected.V);
	State.counters["bit_exact"] = Expected.Data == Out.Data ? 1 : 0;
}

void BM_LibyuvARGBToI420(benchmark::State& State)
{
	const int32 W = int32(State.range(0)), H = int32(State.range(1));
	const std::vector<uint8> Picture = MakePicture(W, H, 1);
	FPlanes Out(W, H);
	for (auto _ : State)
	{
		libyuv::ARGBToI420(Picture.data(), W * 4, Out.Y, W, Out.U, W / 2, Out.V, W / 2, W, H);
		benchmark::ClobberMemory();
	}
}

// Cold frames: each call converts another frame, as a recording hands over a new one each time; the frames
// together are larger than the processor's caches, so every call reads its frame from memory.
struct FColdFrames
{
	std::vector<std::vector<uint8>> Pictures;
	size_t Next = 0;
	FColdFrames(int32 W, int32 H)
	{
		const size_t Bytes = size_t(W) * H * 4;
		const size_t Count = std::max<size_t>(4, std::min<size_t>(16, (size_t(256) << 20) / Bytes));
		for (size_t I = 0; I < Count; ++I) Pictures.push_back(MakePicture(W, H, uint32(I)));
	}
	const uint8* Take() { return Pictures[Next++ % Pictures.size()].data(); }
};

void BM_ConvertBGRAToI420Cold(benchmark::State& State)
{
	const int32 W = int32(State.range(0)), H = int32(State.range(1));
	FColdFrames Frames(W, H);
	FPlanes Out(W, H);
	for (auto _ : State)
	{
		FMediaFoundationVideoEncoder::ConvertBGRAToI420(W, H, Frames.Take(), W * 4, Out.Y, Out.U, Out.V, W, W / 2, W / 2);
		benchmark::ClobberMemory();
	}
}

void BM_LibyuvARGBToI420Cold(benchmark::State& State)
{
	const int32 W = int32(State.range(0)), H = int32(State.range(1));
	FColdFrames Frames(W, H);
	FPlanes Out(W, H);
	for (auto _ : State)
	{
		libyuv::ARGBToI420(Frames.Take(), W * 4, Out.Y, W, Out.U, W / 2, Out.V, W / 2, W, H);
		benchmark::ClobberMemory();
	}
}

BENCHMARK(BM_ConvertBGRAToI420)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibyuvARGBToI420)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertBGRAToI420Cold)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibyuvARGBToI420Cold)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

class FConversionReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& Runs) override
	{
		for (const Run& R : Runs) Times[R.benchmark_name()] = R.GetAdjustedRealTime();
		ConsoleReporter::ReportRuns(Runs);
	}
	void PrintRatios()
	{
		std::printf("\nBGRA -> I420, ours as a multiple of libyuv's ARGBToI420 on the same frames\n");
		for (const char* Size : {"1920/1080", "3840/2160"})
		{
			const std::string S = Size;
			const double Warm = Times["BM_ConvertBGRAToI420/" + S] / Times["BM_LibyuvARGBToI420/" + S];
			const double Cold = Times["BM_ConvertBGRAToI420Cold/" + S] / Times["BM_LibyuvARGBToI420Cold/" + S];
			std::printf("  %-10s warm (one frame again and again): %.2fx   cold (a new frame per call): %.2fx\n", Size, Warm, Cold);
		}
	}
	std::map<std::string, double> Times;
};

double Seconds(std::chrono::steady_clock::duration D) { return std::chrono::duration<double>(D).count(); }

// 300 frames of 1920 x 1080 at 30 fps through the encoder (normal mode, default settings), against ffmpeg
// encoding the same frames from a raw file with libx264 set as the writer sets it for those settings.
void CompareWithFFmpeg()
{
	constexpr int32 W = 1920, H = 1080, Frames = 300, Fps = 30;
	const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "ZorvaEncoderBenchmark";
	std::filesystem::remove_all(Folder);
	std::filesystem::create_directories(Folder);
	const std::string Raw = (Folder / "frames.bgra").string();

	// A few distinct pictures in turn, so that the encoder has motion to code.
	std::vector<std::vector<uint8>> Pictures;
	for (uint32 I = 0; I < 8; ++I) Pictures.push_back(MakePicture(W, H, I * 5));
	{
		std::FILE* File = std::fopen(Raw.c_str(), "wb");
		for (int32 I = 0; I < Frames; ++I) std::fwrite(Pictures[I % 8].data(), 1, Pictures[I % 8].size(), File);
		std::fclose(File);
	}

	FRuntimeEncoderSettings Settings;
	const std::string Ours = (Folder / "ours.mp4").string();
	double OursSeconds = 0;
	{
		TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>();
		Encoder->SetupEncoder(W, H, Fps, Settings, false, false, -1.f, FString(UTF8_TO_TCHAR(Ours.c_str())));
		// Frames are ready in memory before the clock starts, as the grabber hands them over.
		std::vector<FCapturedVideoFrame> Ready(Frames);
		for (int32 I = 0; I < Frames; ++I)
		{
			Ready[I].Width = W;
			Ready[I].Height = H;
			Ready[I].Timestamp = int64(I) * 10000000 / Fps;
			Ready[I].Pixels = TArray<uint8>(Pictures[I % 8].data(), int32(Pictures[I % 8].size()));
		}
		const auto Start = std::chrono::steady_clock::now();
		Encoder->StartEncoder();
		for (FCapturedVideoFrame& Frame : Ready) Encoder->PushVideoFrame(Frame);
		Encoder->StopEncoder();
		OursSeconds = Seconds(std::chrono::steady_clock::now() - Start);
	}

	// The writer's mapping for the default settings: quality 80 -> crf 18.2, quality-vs-speed 80 -> medium,
	// keyframes every 10 frames, high profile, full range BT.709.
	const std::string Theirs = (Folder / "ffmpeg.mp4").string();
	const std::string Command = "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1920x1080 -r 30 -i '" + Raw +
		"' -c:v libx264 -preset medium -crf 18.2 -profile:v high -g 10 -x264-params cabac=1:8x8dct=1"
		" -pix_fmt yuvj420p -color_range pc -colorspace bt709 -color_primaries bt709 -color_trc bt709 '" + Theirs + "'";
	const auto Start = std::chrono::steady_clock::now();
	const int Status = std::system(Command.c_str());
	const double TheirSeconds = Seconds(std::chrono::steady_clock::now() - Start);

	std::printf("\nEncoding %d frames of %dx%d (default settings)\n", Frames, W, H);
	std::printf("  encoder core + writer : %.3f s\n", OursSeconds);
	std::printf("  ffmpeg command line   : %.3f s%s\n", TheirSeconds, Status == 0 ? "" : " (ffmpeg failed)");
	std::printf("  ratio (ours / ffmpeg) : %.3f (goal: at most 1.1)\n", OursSeconds / TheirSeconds);
	std::filesystem::remove_all(Folder);
}
// A picture as a game renders one: smooth shading, edges that move by a few pixels a frame, and a faint
// dither of noise (not the full-amplitude noise of MakePicture, which no renderer produces).
std::vector<uint8> GamePicture(int32 W, int32 H, int32 Frame)
{
	std::vector<uint8> Pixels(size_t(W) * H * 4);
	std::mt19937 Dither{uint32(Frame)};
	for (int32 Y = 0; Y < H; ++Y)
		for (int32 X = 0; X < W; ++X)
		{
			uint8* P = &Pixels[(size_t(Y) * W + X) * 4];
			const int32 U = X + Frame * 6, V = Y + Frame * 2;
			const bool bEdge = ((U / 96) + (V / 64)) % 2 == 0;
			P[0] = uint8((bEdge ? 60 : 150) + (Y * 80 / H) + (Dither() & 3));
			P[1] = uint8((bEdge ? 90 : 40) + (X * 100 / W) + (Dither() & 3));
			P[2] = uint8(((U ^ V) & 63) + (Dither() & 3));
			P[3] = 255;
		}
	return Pixels;
}

// Each preset's encoding speed through the encoder core and its writer, at the preset's size and settings, on
// game-like pictures that move every frame. Frames are
// pushed at once (60 of them), as a backlog; the rate printed is frames over the time until the file is final.
void PresetSpeeds()
{
	using P = ERuntimeRecordingPreset;
	const std::pair<P, const char*> Presets[] = {{P::Performance, "Performance"}, {P::DefaultQuality, "DefaultQuality"},
		{P::HighQuality, "HighQuality"}, {P::Quality2K, "Quality2K"}, {P::Quality2K_60FPS, "Quality2K_60FPS"},
		{P::Quality4K, "Quality4K"}, {P::Quality4K_60FPS, "Quality4K_60FPS"}};
	const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "ZorvaPresetBenchmark";
	std::filesystem::remove_all(Folder);
	std::filesystem::create_directories(Folder);
	std::printf("\nEncoding speed per preset (%u hardware threads; the writer uses at most 8)\n", std::thread::hardware_concurrency());
	for (const auto& [Preset, Name] : Presets)
	{
		int32 Fps = -1, W = -1, H = -1;
		FRuntimeEncoderSettings Settings;
		float ScreenPercentage = 100.f;
		UVarivuvUvavoDuvevede::ResolvePreset(Preset, Fps, W, H, Settings, ScreenPercentage);
		std::vector<std::vector<uint8>> Pictures;
		for (int32 I = 0; I < 8; ++I) Pictures.push_back(GamePicture(W, H, I));
		const int32 Frames = 60;
		const std::string Path = (Folder / (std::string(Name) + ".mp4")).string();
		TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>();
		Encoder->SetupEncoder(W, H, Fps, Settings, false, false, -1.f, FString(UTF8_TO_TCHAR(Path.c_str())));
		const auto Start = std::chrono::steady_clock::now();
		Encoder->StartEncoder();
		for (int32 I = 0; I < Frames; ++I)
		{
			FCapturedVideoFrame Frame;
			Frame.Width = W;
			Frame.Height = H;
			Frame.Timestamp = int64(I) * 10000000 / Fps;
			Frame.Pixels = TArray<uint8>(Pictures[I % 8].data(), int32(Pictures[I % 8].size()));
			Encoder->PushVideoFrame(Frame);
		}
		Encoder->StopEncoder();
		const double Elapsed = Seconds(std::chrono::steady_clock::now() - Start);
		std::printf("  %-16s %4dx%-4d %2d fps: %6.1f frames/s encoded, %.2fx its rate\n", Name, W, H, Fps, Frames / Elapsed, Frames / Elapsed / Fps);
	}
	std::filesystem::remove_all(Folder);
}
} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	FConversionReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	Reporter.PrintRatios();
	benchmark::Shutdown();
	FScopedTestEngine Engine;
	CompareWithFFmpeg();
	PresetSpeeds();
	return 0;
}
