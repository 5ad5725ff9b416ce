// Render-thread cost of capturing one frame (the resample pass and the copy into the read-back), as a ratio to one
// memcpy of the frame's bytes measured in the same run: at 1920 x 1080 for a PF_B8G8R8A8 source of the frame's
// size through FScreenPS and for a PF_FloatRGBA source through FScreenPSsRGBSource; and for the demo level's
// 1280 x 720 half-float render target scaled to every preset's size, as a render-target recording captures it.
// The copy into the read-back is also measured alone at every preset's size, against the same memcpy.
// Times are by the clock and, in brackets, the CPU time of the whole process (the draw workers' too).
#include "Modules/ModuleManager.h"
#include "RHI.h"
#include "RatioReporter.h"
#include "ViewportSurfaceReaderExt.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int32 Width = 1920;
constexpr int32 Height = 1080;
const FIntPoint RenderTargetSize(1280, 720);
const FIntPoint PresetSizes[] = {FIntPoint(1280, 720), FIntPoint(1920, 1080), FIntPoint(2560, 1440), FIntPoint(3840, 2160)};

FTextureRHIRef MakeSource(EPixelFormat Format, FIntPoint Size = FIntPoint(Width, Height))
{
	FTextureRHIRef Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Source"), Size, Format)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
	const int32 Bytes = GetPixelFormatBytes(Format);
	for (int32 Y = 0; Y < Size.Y; ++Y)
	{
		for (int32 X = 0; X < Size.X; ++X)
		{
			WriteTexel(Format, FLinearColor(X / float(Size.X), Y / float(Size.Y), 0.5f, 1.0f), Texture->GetData() + (int64(Y) * Size.X + X) * Bytes);
		}
	}
	return Texture;
}

void FrameMemcpy(benchmark::State& State, FIntPoint Size)
{
	std::vector<uint8> Src(size_t(Size.X) * Size.Y * 4, 7), Dst(Src.size());
	for (auto _ : State)
	{
		std::memcpy(Dst.data(), Src.data(), Src.size());
		benchmark::DoNotOptimize(Dst.data());
		benchmark::ClobberMemory();
	}
}

// The grabber's surface resolves Source (whose whole picture is the capture) into a frame of FrameSize.
void Resolve(benchmark::State& State, EPixelFormat SourceFormat, FIntPoint SourceSize, FIntPoint FrameSize, bool bFinalColor)
{
	FTextureRHIRef Source = MakeSource(SourceFormat, SourceSize);
	FViewportSurfaceReaderExt Surface(PF_B8G8R8A8, FrameSize);
	Surface.SetCaptureRect(FIntRect(FIntPoint(0, 0), FrameSize));
	Surface.SetTextureSize(FrameSize);
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	for (auto _ : State)
	{
		Surface.ResolveRenderTarget(RHICmdList, Source, bFinalColor);
		FRHICPUDevice::ClearDrawRecords();
		benchmark::ClobberMemory();
	}
}

// The copy into the read-back alone, of a PF_B8G8R8A8 frame of Size, as the grabber enqueues it each frame.
void ReadbackCopy(benchmark::State& State, FIntPoint Size)
{
	FTextureRHIRef Source = MakeSource(PF_B8G8R8A8, Size);
	FRHIGPUTextureReadback Readback(FName(TEXT("Benchmark")));
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	for (auto _ : State)
	{
		Readback.EnqueueCopy(RHICmdList, Source, FIntVector(0, 0, 0), 0, FIntVector(Size.X, Size.Y, 1));
		int32 Pitch = 0;
		benchmark::DoNotOptimize(Readback.Lock(Pitch));
		Readback.Unlock();
		benchmark::ClobberMemory();
	}
}

std::string SizeName(const char* What, FIntPoint Size) { return std::string(What) + "/" + std::to_string(Size.X) + "x" + std::to_string(Size.Y); }

template <typename... ArgsType>
void Register(const std::string& Name, ArgsType... Args)
{
	benchmark::RegisterBenchmark(Name.c_str(), Args...)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime()->MeasureProcessCPUTime();
}
} // namespace

int main(int argc, char** argv)
{
	// Render commands run inline: there is no render thread in this program.
	FModuleManager::Get().LoadModule(FName(TEXT("Renderer")));
	const FIntPoint Frame(Width, Height);
	Register("Memcpy/1920x1080", FrameMemcpy, Frame);
	Register("ResolveBGRA", Resolve, PF_B8G8R8A8, Frame, Frame, true);
	Register("ResolveFloatRGBAsRGB", Resolve, PF_FloatRGBA, Frame, Frame, false);
	for (const FIntPoint Preset : PresetSizes)
	{
		if (Preset != Frame) Register(SizeName("Memcpy", Preset), FrameMemcpy, Preset);
		Register(SizeName("ResolveRenderTarget", Preset), Resolve, PF_FloatRGBA, RenderTargetSize, Preset, false);
		Register(SizeName("ReadbackCopy", Preset), ReadbackCopy, Preset);
	}
	benchmark::Initialize(&argc, argv);
	FRatioReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	auto Ratio = [&](const std::string& Name, const std::string& Peer) {
		char Text[48] = "-";
		const double Copy = Reporter.FunctionTimes[Peer], CopyCPU = Reporter.FunctionCPUTimes[Peer];
		if (Copy > 0 && CopyCPU > 0 && Reporter.FunctionTimes[Name] > 0)
		{
			std::snprintf(Text, sizeof(Text), "%.2fx (%.2fx)", Reporter.FunctionTimes[Name] / Copy, Reporter.FunctionCPUTimes[Name] / CopyCPU);
		}
		return std::string(Text);
	};
	std::printf("\nOne captured frame on the render thread, as multiples of one memcpy of the frame's bytes (CPU of every thread in brackets):\n");
	std::printf("  1920x1080 PF_B8G8R8A8 source, FScreenPS:             %s (goal: at most 4x)\n", Ratio("ResolveBGRA", "Memcpy/1920x1080").c_str());
	std::printf("  1920x1080 PF_FloatRGBA source, FScreenPSsRGBSource:  %s (goal: at most 12x)\n", Ratio("ResolveFloatRGBAsRGB", "Memcpy/1920x1080").c_str());
	for (const FIntPoint Preset : PresetSizes)
	{
		std::printf("  1280x720 PF_FloatRGBA render target scaled to %4dx%-4d: %s\n", Preset.X, Preset.Y,
			Ratio(SizeName("ResolveRenderTarget", Preset), SizeName("Memcpy", Preset)).c_str());
	}
	std::printf("\nThe copy into the read-back alone, PF_B8G8R8A8, against one memcpy of its bytes:\n");
	for (const FIntPoint Preset : PresetSizes)
	{
		std::printf("  %4dx%-4d: %s\n", Preset.X, Preset.Y, Ratio(SizeName("ReadbackCopy", Preset), SizeName("Memcpy", Preset)).c_str());
	}
	benchmark::Shutdown();
	return 0;
}
