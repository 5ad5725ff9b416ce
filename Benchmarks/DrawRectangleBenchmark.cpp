// The CPU RHI's DrawRectangle into a PF_B8G8R8A8 target at 1920 x 1080 and 3840 x 2160, for every source format,
// filter and curve, from a source of the target's size and from a 1280 x 720 one (the scaled draw of a render
// target recorded at a preset's size). Each time is printed as a multiple of one memcpy of the target's bytes
// measured in the same run.
#include "Modules/ModuleManager.h"
#include "RHI.h"
#include "RendererInterface.h"
#include "ScreenRendering.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Both the registration loop and the report loop in main walk these two tables, so a size or
// format added here is measured and printed without further change. As they stand, 2 targets x 2
// source sizes x 3 formats x 2 filters x 2 curves give 48 draws.
const FIntPoint Outputs[] = {FIntPoint(1920, 1080), FIntPoint(3840, 2160)};
const EPixelFormat Formats[] = {PF_B8G8R8A8, PF_R8G8B8A8, PF_FloatRGBA};

FTextureRHIRef MakeSource(FIntPoint Size, EPixelFormat Format)
{
	FTextureRHIRef Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Source"), Size, Format)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
	const int32 Bytes = GetPixelFormatBytes(Format);
	for (int32 Y = 0; Y < Size.Y; ++Y)
	{
		for (int32 X = 0; X < Size.X; ++X)
		{
			// A picture with detail in both directions, partly out of [0, 1] for half floats.
			const float R = float((X * 7 + Y * 3) % 256) / 200.0f;
			// Red repeats every 256 steps and reaches 255 / 200 = 1.275: at X = 100, Y = 10 it is
			// 730 % 256 = 218, so 1.09. Rows are addressed as tightly packed, Size.X texels each.
			WriteTexel(Format, FLinearColor(R, X / float(Size.X), Y / float(Size.Y), 1.0f), Texture->GetData() + (int64(Y) * Size.X + X) * Bytes);
		}
	}
	return Texture;
}

// The name is also the key under which main looks up the time, so every parameter that tells two
// draws apart has to appear in it. Otherwise one result would overwrite another.
std::string Name(FIntPoint Out, FIntPoint In, EPixelFormat Format, bool bBilinear, bool bSRGB)
{
	// snprintf cuts off what does not fit. The longest names here take about 50 characters, well
	// inside the buffer.
	char Text[160];
	std::snprintf(Text, sizeof(Text), "Draw/%dx%d<-%dx%d/%s/%s/%s", Out.X, Out.Y, In.X, In.Y, TCHAR_TO_UTF8(GetPixelFormatString(Format)),
		bBilinear ? "bilinear" : "point", bSRGB ? "sRGB" : "copy");
	return Text;
}

std::string CopyName(FIntPoint Out)
{
	return "Memcpy/" + std::to_string(Out.X) + "x" + std::to_string(Out.Y);
}

void Memcpy(benchmark::State& State, FIntPoint Out)
{
	// Both buffers are filled before the loop, so first-touch page faults stay out of the timing.
	// At 1920 x 1080 the copy is 8,294,400 bytes, the size of the four-byte target.
	std::vector<uint8> Src(size_t(Out.X) * Out.Y * 4, 7), Dst(Src.size());
	for (auto _ : State)
	{
		std::memcpy(Dst.data(), Src.data(), Src.size());
		// Nothing reads Dst, so without these two barriers the compiler could drop the copy.
		benchmark::DoNotOptimize(Dst.data());
		benchmark::ClobberMemory();
	}
}

// Textures, module and shaders are fetched once, outside the timing. The loop times a whole pass,
// pipeline and parameter setup included, not the rectangle alone.
void Draw(benchmark::State& State, FIntPoint Out, FIntPoint In, EPixelFormat Format, bool bBilinear, bool bSRGB)
{
	FTextureRHIRef Source = MakeSource(In, Format);
	FTextureRHIRef Target = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Target"), Out, PF_B8G8R8A8)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
	IRendererModule& Renderer = FModuleManager::GetModuleChecked<IRendererModule>(FName(TEXT("Renderer")));
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	TShaderMapRef<FScreenVS> VertexShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	TShaderMapRef<FScreenPS> CopyShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	TShaderMapRef<FScreenPSsRGBSource> SRGBShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	for (auto _ : State)
	{
		// Load_Store keeps the target's contents, so no clear is added to the measured time.
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Target, ERenderTargetActions::Load_Store), TEXT("Benchmark"));
		FGraphicsPipelineStateInitializer Init;
		// Copies the open pass's targets into the initializer, so it has to come after
		// BeginRenderPass.
		RHICmdList.ApplyCachedRenderTargets(Init);
		Init.BoundShaderState.VertexShaderRHI = VertexShader->GetRHIVertexShader();
		Init.BoundShaderState.PixelShaderRHI = bSRGB ? SRGBShader->GetRHIPixelShader() : CopyShader->GetRHIPixelShader();
		SetGraphicsPipelineState(RHICmdList, Init);
		FRHISamplerState* Sampler = bBilinear ? TStaticSamplerState<SF_Bilinear>::GetRHI() : TStaticSamplerState<SF_Point>::GetRHI();
		// Parameters go to the same shader that was bound above, and only after the pipeline state
		// is set.
		if (bSRGB) SRGBShader->SetParameters(RHICmdList, Sampler, Source);
		else CopyShader->SetParameters(RHICmdList, Sampler, Source);
		// With a texture size of 1 x 1, the UV range 0 to 1 is already normalized and covers the
		// whole source whatever its size. A 1280 x 720 source is thus stretched 1.5 times to fill
		// 1920 x 1080.
		Renderer.DrawRectangle(RHICmdList, 0, 0, float(Out.X), float(Out.Y), 0, 0, 1, 1, Out, FIntPoint(1, 1), VertexShader);
		RHICmdList.EndRenderPass();
		FRHICPUDevice::ClearDrawRecords();
		benchmark::ClobberMemory();
	}
}

class FRatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& Runs) override
	{
		// function_name is the registered name without the "/min_time:0.300" suffix that
		// benchmark_name() would append, so the keys match Name() and CopyName() exactly.
		for (const Run& R : Runs) Times[R.run_name.function_name] = R.GetAdjustedRealTime();
		ConsoleReporter::ReportRuns(Runs);
	}
	std::map<std::string, double> Times;
};
} // namespace

int main(int argc, char** argv)
{
	// Render commands run inline: there is no render thread in this program.
	FModuleManager::Get().LoadModule(FName(TEXT("Renderer")));
	for (const FIntPoint Out : Outputs)
	{
		// Every entry uses the same time unit, so dividing two stored times gives a plain ratio.
		benchmark::RegisterBenchmark(CopyName(Out).c_str(), Memcpy, Out)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
		for (const FIntPoint In : {Out, FIntPoint(1280, 720)})
			for (const EPixelFormat Format : Formats)
				for (const bool bBilinear : {false, true})
					for (const bool bSRGB : {false, true})
						benchmark::RegisterBenchmark(Name(Out, In, Format, bBilinear, bSRGB).c_str(), Draw, Out, In, Format, bBilinear, bSRGB)
							->Unit(benchmark::kMicrosecond)->MinTime(0.3);
	}
	// Reads the command line, including any benchmark filter, so it must precede the run.
	benchmark::Initialize(&argc, argv);
	FRatioReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);

	std::printf("\nDrawRectangle into PF_B8G8R8A8, as multiples of one memcpy of the target (goal: at most 4x)\n");
	std::printf("%-11s %-9s %-13s %-6s %8s %8s\n", "target", "source", "format", "filter", "copy", "sRGB");
	bool bAllWithin = true;
	for (const FIntPoint Out : Outputs)
	{
		const double Copy = Reporter.Times[CopyName(Out)];
		// operator[] yields 0 for a benchmark that did not run, for instance one filtered out.
		// Skipping the target here avoids a division by zero.
		if (Copy <= 0) continue;
		for (const FIntPoint In : {Out, FIntPoint(1280, 720)})
			for (const EPixelFormat Format : Formats)
				for (const bool bBilinear : {false, true})
				{
					// A draw of 2500 us against a copy of 1000 us gives 2.5.
					const double Plain = Reporter.Times[Name(Out, In, Format, bBilinear, false)] / Copy;
					const double Curve = Reporter.Times[Name(Out, In, Format, bBilinear, true)] / Copy;
					// A row needs both curves. If either was not measured, its ratio is 0 and the
					// row is left out.
					if (Plain <= 0 || Curve <= 0) continue;
					bAllWithin = bAllWithin && Plain <= 4 && Curve <= 4;
					std::printf("%4dx%-6d %4dx%-4d %-13s %-6s %7.2fx %7.2fx\n", Out.X, Out.Y, In.X, In.Y, TCHAR_TO_UTF8(GetPixelFormatString(Format)),
						bBilinear ? "bilin" : "point", Plain, Curve);
				}
	}
	std::printf("%s\n", bAllWithin ? "Every draw within 4 memcpys." : "Some draws take more than 4 memcpys.");
	benchmark::Shutdown();
	return 0;
}
