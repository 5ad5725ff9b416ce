// The recorder's own cost per captured camera frame, apart from the scene render: on the game thread, one tick of
// a 1280 x 720 camera source (building the family and the view, the canvas, the commands it enqueues) over an
// empty scene; on the render thread, the work the recorder adds around a rendered picture (the source's clear and
// transition, the grabber's resample and read-back copy); and the merge of grids of 4, 9 and 16 cameras at
// 1920 x 1080. Each is printed as a ratio to one memcpy of the frame measured in the same run.
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "CameraFrameSource.h"
#include "CameraGrid.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "LaunchEngineLoop.h"
#include "Misc/CoreDelegates.h"
#include "MultiCameraFrameSource.h"
#include "RHI.h"
#include "RatioReporter.h"
#include "RenderingThread.h"
#include "ViewportSurfaceReaderExt.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int32 Width = 1280;
constexpr int32 Height = 720;

void FrameMemcpy(benchmark::State& State, int32 W, int32 H, int32 BytesPerTexel)
{
	std::vector<uint8> Src(size_t(W) * H * BytesPerTexel, 7), Dst(Src.size());
	for (auto _ : State)
	{
		std::memcpy(Dst.data(), Src.data(), Src.size());
		benchmark::DoNotOptimize(Dst.data());
		benchmark::ClobberMemory();
	}
}
// The recorded frame (BGRA), and the grid's composite (half-float RGBA).
void BM_FrameMemcpy720p(benchmark::State& State) { FrameMemcpy(State, Width, Height, 4); }
void BM_CompositeMemcpy1080p(benchmark::State& State) { FrameMemcpy(State, 1920, 1080, 8); }

UCameraComponent* SpawnCamera(UWorld* World, const FVector& Location)
{
	return World->SpawnActor<ACameraActor>(Location, FRotator())->GetCameraComponent();
}

// Game thread: one tick of the source. The scene is empty and the render thread's work is waited for outside the
// timing, so what is measured is the recorder's own work and the renderer's hand-over.
void BM_CameraTickGameThread(benchmark::State& State)
{
	UWorld* World = GEngine->GetGameWorld();
	UCameraComponent* Camera = SpawnCamera(World, FVector(0, 0, 0));
	FCameraFrameSource Source(Camera, Width, Height, 100.f, ERenderChannel(State.range(0)), nullptr, 30.f, {}, {});
	Source.Tick(1.f / 60.f);
	FlushRenderingCommands();
	for (auto _ : State)
	{
		Source.Tick(1.f / 60.f);
		State.PauseTiming();
		FlushRenderingCommands();
		State.ResumeTiming();
	}
	Camera->GetOwner()->Destroy();
}

// Render-thread work, run here on the benchmark's thread while the render thread idles (the CPU RHI executes
// commands as they are recorded), so that no hand-over between threads is timed.
FTextureRHIRef MakePicture()
{
	return RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Picture"), FIntPoint(Width, Height), PF_FloatRGBA)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
}

// What the camera source itself adds around one rendered 1280 x 720 picture: the clear before the scene and the
// transition after it.
void BM_CameraClearAndTransition(benchmark::State& State)
{
	FTextureRHIRef Picture = MakePicture();
	FlushRenderingCommands();
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	for (auto _ : State)
	{
		RHICmdList.ClearRenderTarget(Picture, FLinearColor(0, 0, 0, 0));
		RHICmdList.Transition(FRHITransitionInfo(Picture, ERHIAccess::RTV, ERHIAccess::SRVGraphicsPixel));
		benchmark::ClobberMemory();
	}
}

// The grabber's part for the same picture: the resample from half floats through the sRGB curve and the copy into
// the read-back.
void BM_CameraGrabberResample(benchmark::State& State)
{
	FTextureRHIRef Picture = MakePicture();
	FViewportSurfaceReaderExt Surface(PF_B8G8R8A8, FIntPoint(Width, Height));
	Surface.SetCaptureRect(FIntRect(0, 0, Width, Height));
	Surface.SetTextureSize(FIntPoint(Width, Height));
	FlushRenderingCommands();
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	for (auto _ : State)
	{
		Surface.ResolveRenderTarget(RHICmdList, Picture, false);
		FRHICPUDevice::ClearDrawRecords();
		benchmark::ClobberMemory();
	}
}

// Render thread: the merge of a grid of 4, 9 or 16 camera pictures into a 1920 x 1080 composite, laid out as a
// recording of that many cameras lays it out, one end of frame each.
void BM_GridMerge1080p(benchmark::State& State)
{
	const int32 NumCameras = int32(State.range(0));
	const FCameraGrid Layout = FCameraGrid::Compute(NumCameras, 1920, 1080);
	UWorld* World = GEngine->GetGameWorld();
	TArray<UCameraComponent*> Cameras;
	for (int32 I = 0; I < NumCameras; ++I) Cameras.Add(SpawnCamera(World, FVector(0, I * 100.0, 0)));
	FMultiCameraFrameSource Grid(Cameras, Layout.Columns, Layout.Rows, Layout.TileWidth, Layout.TileHeight, 100.f, {}, 30.f, {}, {});
	// The cameras' first captures and the grid's first tick: from here every tick asks for one merge.
	Grid.Tick(0.f);
	for (const auto& Camera : Grid.GetCameraSources()) Camera->Tick(0.f);
	FlushRenderingCommands();
	for (auto _ : State)
	{
		State.PauseTiming();
		Grid.Tick(0.f);
		FlushRenderingCommands();
		State.ResumeTiming();
		// The end of frame, here on the benchmark's thread while the render thread idles.
		FCoreDelegates::OnEndFrameRT.Broadcast();
		FRHICPUDevice::ClearDrawRecords();
	}
	for (UCameraComponent* Camera : Cameras) Camera->GetOwner()->Destroy();
}

BENCHMARK(BM_FrameMemcpy720p)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_CompositeMemcpy1080p)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
// Each tick is followed by a whole render of the empty scene outside the timing, so these run a fixed count.
BENCHMARK(BM_CameraTickGameThread)->Arg(int32(ERenderChannel::Default))->Arg(int32(ERenderChannel::BoundingBox2D))->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_CameraClearAndTransition)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_CameraGrabberResample)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_GridMerge1080p)->Arg(4)->Arg(9)->Arg(16)->Unit(benchmark::kMicrosecond)->Iterations(200);
} // namespace

int main(int argc, char** argv)
{
	FScopedTestEngine Engine;
	benchmark::Initialize(&argc, argv);
	FRatioReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	const double Copy720 = Reporter.Times["BM_FrameMemcpy720p/min_time:0.500"];
	const double Copy1080 = Reporter.Times["BM_CompositeMemcpy1080p/min_time:0.500"];
	if (Copy720 > 0 && Copy1080 > 0)
	{
		std::printf("\nOne 1280x720 camera frame, the recorder's own part:\n");
		std::printf("  game thread, one tick (Default):        %.3f ms (goal: under 2 ms)\n", Reporter.Times["BM_CameraTickGameThread/0/iterations:200"] / 1000.0);
		std::printf("  game thread, one tick (BoundingBox2D):  %.3f ms\n", Reporter.Times["BM_CameraTickGameThread/9/iterations:200"] / 1000.0);
		const double Own = Reporter.Times["BM_CameraClearAndTransition/min_time:0.500"];
		const double Grab = Reporter.Times["BM_CameraGrabberResample/min_time:0.500"];
		std::printf("  render thread, the source's clear + transition:    %.2fx one memcpy of the frame\n", Own / Copy720);
		std::printf("  render thread, the grabber's resample + read-back: %.2fx\n", Grab / Copy720);
		std::printf("  render thread, both:                               %.2fx (goal: under 4x)\n", (Own + Grab) / Copy720);
		std::printf("The grid's merge at 1920x1080, as multiples of one memcpy of the composite (goal: at most 3x):\n");
		for (const int32 NumCameras : {4, 9, 16})
		{
			const FCameraGrid Layout = FCameraGrid::Compute(NumCameras, 1920, 1080);
			std::printf("  %2d cameras (%dx%d tiles of %dx%d): %.2fx\n", NumCameras, Layout.Columns, Layout.Rows, Layout.TileWidth, Layout.TileHeight,
				Reporter.Times["BM_GridMerge1080p/" + std::to_string(NumCameras) + "/iterations:200"] / Copy1080);
		}
	}
	benchmark::Shutdown();
	return 0;
}
