// Render-thread cost of capturing one 1920 x 1080 frame (the resample pass and the copy into the read-back), as a
// ratio to one memcpy of the frame's bytes measured in the same run: for a PF_B8G8R8A8 source of the frame's size
// through FScreenPS, and for a PF_FloatRGBA source through FScreenPSsRGBSource.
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

FTextureRHIRef MakeSource(EPixelFormat Format)
{
	FTextureRHIRef Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Source"), FIntPoint(Width, Height), Format)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
	const int32 Bytes = GetPixelFormatBytes(Format);
	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			WriteTexel(Format, FLinearColor(X / float(Width), Y / float(Height), 0.5f, 1.0f), Texture->GetData() + (int64(Y) * Width + X) * Bytes);
		}
	}
	return Texture;
}

void BM_FrameMemcpy(benchmark::State& State)
{
	std::vector<uint8> Src(size_t(Width) * Height * 4, 7), Dst(Src.size());
	for (auto _ : State)
	{
		std::memcpy(Dst.data(), Src.data(), Src.size());
		benchmark::DoNotOptimize(Dst.data());
		benchmark::ClobberMemory();
	}
}

void Resolve(benchmark::State& State, EPixelFormat SourceFormat, bool bFinalColor)
{
	FTextureRHIRef Source = MakeSource(SourceFormat);
	FViewportSurfaceReaderExt Surface(PF_B8G8R8A8, FIntPoint(Width, Height));
	Surface.SetCaptureRect(FIntRect(0, 0, Width, Height));
	Surface.SetTextureSize(FIntPoint(Width, Height));
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	for (auto _ : State)
	{
		Surface.ResolveRenderTarget(RHICmdList, Source, bFinalColor);
		FRHICPUDevice::ClearDrawRecords();
		benchmark::ClobberMemory();
	}
}

void BM_ResolveBGRA(benchmark::State& State) { Resolve(State, PF_B8G8R8A8, true); }
void BM_ResolveFloatRGBAsRGB(benchmark::State& State) { Resolve(State, PF_FloatRGBA, false); }

BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ResolveBGRA)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ResolveFloatRGBAsRGB)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
} // namespace

int main(int argc, char** argv)
{
	// Render commands run inline: there is no render thread in this program.
	FModuleManager::Get().LoadModule(FName(TEXT("Renderer")));
	benchmark::Initialize(&argc, argv);
	FRatioReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	const double Copy = Reporter.Times["BM_FrameMemcpy/min_time:0.500"];
	if (Copy > 0)
	{
		std::printf("\nOne captured 1920x1080 frame on the render thread, as multiples of one memcpy of its %d bytes:\n", Width * Height * 4);
		std::printf("  PF_B8G8R8A8 source, FScreenPS:             %.2fx (goal: at most 4x)\n", Reporter.Times["BM_ResolveBGRA/min_time:0.500"] / Copy);
		std::printf("  PF_FloatRGBA source, FScreenPSsRGBSource:  %.2fx (goal: at most 12x)\n", Reporter.Times["BM_ResolveFloatRGBAsRGB/min_time:0.500"] / Copy);
	}
	benchmark::Shutdown();
	return 0;
}
