// The CPU RHI's DrawRectangle at every preset's size (1280 x 720 to 3840 x 2160): into a PF_B8G8R8A8 target
// (the grabber's resample) for every source format, filter and curve, and into a PF_FloatRGBA target from a
// half-float source (the grid's merge, a render pass of half floats), each from a source of the target's size and
// from a 1280 x 720 one (the scaled draw of a render target recorded at a preset's size). Each time is printed as
// a multiple of one memcpy of the target's bytes measured in the same run, by the clock and by the CPU time of the
// whole process (the draw workers' too). Clearing a target of each size and format is measured against the same
// memcpy.
#include "Modules/ModuleManager.h"
#include "RHI.h"
#include "RatioReporter.h"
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
const FIntPoint Outputs[] = {FIntPoint(1280, 720), FIntPoint(1920, 1080), FIntPoint(2560, 1440), FIntPoint(3840, 2160)};
const EPixelFormat Formats[] = {PF_B8G8R8A8, PF_R8G8B8A8, PF_FloatRGBA};
// The render target that a recording scales to the preset's size.
const FIntPoint RenderTargetSize(1280, 720);

// Sources of the target's size and the render target's, once each when the two agree.
std::vector<FIntPoint> SourcesFor(FIntPoint Out)
{
	if (Out == RenderTargetSize) return {Out};
	return {Out, RenderTargetSize};
}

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

std::string Name(FIntPoint Out, EPixelFormat TargetFormat, FIntPoint In, EPixelFormat Format, bool bBilinear, bool bSRGB)
{
	char Text[200];
	std::snprintf(Text, sizeof(Text), "Draw/%dx%d/%s<-%dx%d/%s/%s/%s", Out.X, Out.Y, TCHAR_TO_UTF8(GetPixelFormatString(TargetFormat)), In.X, In.Y,
		TCHAR_TO_UTF8(GetPixelFormatString(Format)), bBilinear ? "bilinear" : "point", bSRGB ? "sRGB" : "copy");
	return Text;
}

std::string CopyName(FIntPoint Out, int32 BytesPerTexel)
{
	return "Memcpy/" + std::to_string(Out.X) + "x" + std::to_string(Out.Y) + "x" + std::to_string(BytesPerTexel);
}

void Memcpy(benchmark::State& State, FIntPoint Out, int32 BytesPerTexel)
{
	std::vector<uint8> Src(size_t(Out.X) * Out.Y * BytesPerTexel, 7), Dst(Src.size());
	for (auto _ : State)
	{
		std::memcpy(Dst.data(), Src.data(), Src.size());
		benchmark::DoNotOptimize(Dst.data());
		benchmark::ClobberMemory();
	}
}

void Draw(benchmark::State& State, FIntPoint Out, EPixelFormat TargetFormat, FIntPoint In, EPixelFormat Format, bool bBilinear, bool bSRGB)
{
	FTextureRHIRef Source = MakeSource(In, Format);
	FTextureRHIRef Target = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Target"), Out, TargetFormat)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
	IRendererModule& Renderer = FModuleManager::GetModuleChecked<IRendererModule>(FName(TEXT("Renderer")));
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	TShaderMapRef<FScreenVS> VertexShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	TShaderMapRef<FScreenPS> CopyShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	TShaderMapRef<FScreenPSsRGBSource> SRGBShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	for (auto _ : State)
	{
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Target, ERenderTargetActions::Load_Store), TEXT("Benchmark"));
		FGraphicsPipelineStateInitializer Init;
		RHICmdList.ApplyCachedRenderTargets(Init);
		Init.BoundShaderState.VertexShaderRHI = VertexShader->GetRHIVertexShader();
		Init.BoundShaderState.PixelShaderRHI = bSRGB ? SRGBShader->GetRHIPixelShader() : CopyShader->GetRHIPixelShader();
		SetGraphicsPipelineState(RHICmdList, Init);
		FRHISamplerState* Sampler = bBilinear ? TStaticSamplerState<SF_Bilinear>::GetRHI() : TStaticSamplerState<SF_Point>::GetRHI();
		if (bSRGB) SRGBShader->SetParameters(RHICmdList, Sampler, Source);
		else CopyShader->SetParameters(RHICmdList, Sampler, Source);
		Renderer.DrawRectangle(RHICmdList, 0, 0, float(Out.X), float(Out.Y), 0, 0, 1, 1, Out, FIntPoint(1, 1), VertexShader);
		RHICmdList.EndRenderPass();
		FRHICPUDevice::ClearDrawRecords();
		benchmark::ClobberMemory();
	}
}

// A render pass that clears the whole target, as a frame source begins its frame.
void Clear(benchmark::State& State, FIntPoint Out, EPixelFormat TargetFormat)
{
	FTextureRHIRef Target = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Target"), Out, TargetFormat)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource).SetClearValue(FClearValueBinding(FLinearColor(0.25f, 0.5f, 0.75f, 1.f))));
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	for (auto _ : State)
	{
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Target, ERenderTargetActions::Clear_Store), TEXT("Clear"));
		RHICmdList.EndRenderPass();
		benchmark::ClobberMemory();
	}
}

std::string ClearName(FIntPoint Out, EPixelFormat TargetFormat)
{
	return "Clear/" + std::to_string(Out.X) + "x" + std::to_string(Out.Y) + "/" + TCHAR_TO_UTF8(GetPixelFormatString(TargetFormat));
}

// Each draw runs on the calling thread and the draw workers: its CPU time is the whole process's.
void Register(const std::string& Name, FIntPoint Out, EPixelFormat TargetFormat, FIntPoint In, EPixelFormat Format, bool bBilinear, bool bSRGB)
{
	benchmark::RegisterBenchmark(Name.c_str(), Draw, Out, TargetFormat, In, Format, bBilinear, bSRGB)
		->Unit(benchmark::kMicrosecond)->MinTime(0.3)->UseRealTime()->MeasureProcessCPUTime();
}
} // namespace

int main(int argc, char** argv)
{
	// Render commands run inline: there is no render thread in this program.
	FModuleManager::Get().LoadModule(FName(TEXT("Renderer")));
	for (const FIntPoint Out : Outputs)
	{
		for (const int32 Bytes : {4, 8})
		{
			benchmark::RegisterBenchmark(CopyName(Out, Bytes).c_str(), Memcpy, Out, Bytes)->Unit(benchmark::kMicrosecond)->MinTime(0.3)
				->UseRealTime()->MeasureProcessCPUTime();
		}
		for (const EPixelFormat TargetFormat : {PF_B8G8R8A8, PF_FloatRGBA})
		{
			benchmark::RegisterBenchmark(ClearName(Out, TargetFormat).c_str(), Clear, Out, TargetFormat)->Unit(benchmark::kMicrosecond)->MinTime(0.3)
				->UseRealTime()->MeasureProcessCPUTime();
		}
		for (const FIntPoint In : SourcesFor(Out))
		{
			for (const EPixelFormat Format : Formats)
				for (const bool bBilinear : {false, true})
					for (const bool bSRGB : {false, true})
						Register(Name(Out, PF_B8G8R8A8, In, Format, bBilinear, bSRGB), Out, PF_B8G8R8A8, In, Format, bBilinear, bSRGB);
			for (const bool bBilinear : {false, true}) Register(Name(Out, PF_FloatRGBA, In, PF_FloatRGBA, bBilinear, false), Out, PF_FloatRGBA, In, PF_FloatRGBA, bBilinear, false);
		}
	}
	benchmark::Initialize(&argc, argv);
	FRatioReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);

	std::printf("\nDrawRectangle, as multiples of one memcpy of the target's bytes (goal: at most 4x): by the clock, and (in\n"
				"brackets) the CPU time of every thread against the memcpy's\n");
	std::printf("%-11s %-13s %-9s %-13s %-6s %17s %17s\n", "target", "", "source", "format", "filter", "copy", "sRGB");
	bool bAllWithin = true;
	for (const FIntPoint Out : Outputs)
	{
		for (const EPixelFormat TargetFormat : {PF_B8G8R8A8, PF_FloatRGBA})
		{
			const std::string Peer = CopyName(Out, GetPixelFormatBytes(TargetFormat));
			const double Copy = Reporter.FunctionTimes[Peer], CopyCPU = Reporter.FunctionCPUTimes[Peer];
			if (Copy <= 0 || CopyCPU <= 0) continue;
			for (const FIntPoint In : SourcesFor(Out))
				for (const EPixelFormat Format : Formats)
					for (const bool bBilinear : {false, true})
					{
						const std::string PlainName = Name(Out, TargetFormat, In, Format, bBilinear, false);
						const std::string CurveName = Name(Out, TargetFormat, In, Format, bBilinear, true);
						const double Plain = Reporter.FunctionTimes[PlainName] / Copy, PlainCPU = Reporter.FunctionCPUTimes[PlainName] / CopyCPU;
						if (Plain <= 0) continue;
						const double Curve = Reporter.FunctionTimes[CurveName] / Copy, CurveCPU = Reporter.FunctionCPUTimes[CurveName] / CopyCPU;
						bAllWithin = bAllWithin && Plain <= 4 && Curve <= 4;
						char CurveText[32] = "";
						if (Curve > 0) std::snprintf(CurveText, sizeof(CurveText), "%6.2fx (%6.2fx)", Curve, CurveCPU);
						std::printf("%4dx%-6d %-13s %4dx%-4d %-13s %-6s %6.2fx (%6.2fx) %17s\n", Out.X, Out.Y, TCHAR_TO_UTF8(GetPixelFormatString(TargetFormat)),
							In.X, In.Y, TCHAR_TO_UTF8(GetPixelFormatString(Format)), bBilinear ? "bilin" : "point", Plain, PlainCPU, CurveText);
					}
		}
	}
	std::printf("%s\n", bAllWithin ? "Every draw within 4 memcpys." : "Some draws take more than 4 memcpys.");
	std::printf("\nClearing a render target, as multiples of one memcpy of its bytes (CPU of every thread in brackets):\n");
	for (const FIntPoint Out : Outputs)
	{
		for (const EPixelFormat TargetFormat : {PF_B8G8R8A8, PF_FloatRGBA})
		{
			const std::string Peer = CopyName(Out, GetPixelFormatBytes(TargetFormat)), Cleared = ClearName(Out, TargetFormat);
			const double Copy = Reporter.FunctionTimes[Peer], CopyCPU = Reporter.FunctionCPUTimes[Peer];
			if (Copy <= 0 || CopyCPU <= 0 || Reporter.FunctionTimes[Cleared] <= 0) continue;
			std::printf("  %4dx%-4d %-13s %6.2fx (%6.2fx)\n", Out.X, Out.Y, TCHAR_TO_UTF8(GetPixelFormatString(TargetFormat)),
				Reporter.FunctionTimes[Cleared] / Copy, Reporter.FunctionCPUTimes[Cleared] / CopyCPU);
		}
	}
	benchmark::Shutdown();
	return 0;
}
