// Recording a render target that content draws into each frame.
#include "Engine/TextureRenderTarget2D.h"
#include "FrameCaptureTestSupport.h"
#include "Misc/CoreDelegates.h"
#include "RenderTargetFrameSource.h"
#include "RenderTargetWriter.h"
#include "RuntimeFrameGrabber.h"
#include "TextureResource.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// The content is written in linear colour, but 0 and 1 are unchanged by sRGB encoding, so the
// recorded bytes can be compared exactly.
const FColor Red(255, 0, 0, 255);
const FColor Blue(0, 0, 255, 255);

// Each engine step fires the painter, which redraws the target, and lets the grabber capture it.
// Tests record through Record, look at the frames and stop the grabber themselves.
class RenderTargetFrameSourceTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Draw records and validation reports are kept by the device across tests, so they are
		// cleared before a test counts them.
		FRHICPUDevice::ResetSimulation();
		Target = NewObject<UTextureRenderTarget2D>();
		Target->InitCustomFormat(1024, 512, PF_FloatRGBA, false);
		// Content draws the target every frame: the left half red, the right half blue, in linear colour.
		Painter = FCoreDelegates::OnBeginFrame.AddLambda([this] {
			// The target is held weakly; once a test has destroyed it, the painter goes quiet
			// instead of drawing.
			UTextureRenderTarget2D* RT = Target.Get();
			if (!RT) return;
			// Taken from the current size each frame, so the colour edge stays in the middle after
			// a resize: at 512 for a width of 1024, at 1024 for 2048.
			const int32 Half = RT->SizeX / 2;
			FRenderTargetWriter::EnqueueWrite(RT, [Half](int32 X, int32) { return X < Half ? FLinearColor(1, 0, 0, 1) : FLinearColor(0, 0, 1, 1); }, bLeaveSamplable);
		});
	}
	// The painter captures this fixture, so it must be unbound before the fixture goes away.
	void TearDown() override { FCoreDelegates::OnBeginFrame.Remove(Painter); }

	// Leaves the grabber running after the frames are drained, so a test can go on stepping and
	// drain again.
	TArray<FCapturedVideoFrame> Record(int32 Width, int32 Height, int32 Frames)
	{
		Grabber = MakeShared<FRuntimeFrameGrabber, ESPMode::ThreadSafe>(
			MakeShared<FRenderTargetFrameSource, ESPMode::ThreadSafe>(Target.Get(), Width, Height), 60);
		Grabber->Start(false);
		Engine.Step(Frames);
		return Drain();
	}
	// Empties the queue, so a later call returns just the frames that became ready in between.
	TArray<FCapturedVideoFrame> Drain()
	{
		TArray<FCapturedVideoFrame> Frames;
		FCapturedVideoFrame Frame;
		while (Grabber->PopFrame(Frame)) Frames.Add(MoveTemp(Frame));
		return Frames;
	}

	FScopedTestEngine Engine;
	TWeakObjectPtr<UTextureRenderTarget2D> Target;
	FDelegateHandle Painter;
	bool bLeaveSamplable = true;
	TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber;
};

TEST_F(RenderTargetFrameSourceTest, ZeroWidthRecordsTheTargetAtItsOwnSize)
{
	// A width of zero also sets aside the given height: the 480 has no effect and the frame is 512
	// high.
	TArray<FCapturedVideoFrame> Frames = Record(0, 480, 8);
	ASSERT_GE(Frames.Num(), 1);
	EXPECT_EQ(FIntPoint(Frames[0].Width, Frames[0].Height), FIntPoint(1024, 512));
	// Columns 511 and 512 lie on either side of the colour edge, so a shift of one pixel would
	// show.
	EXPECT_EQ(PixelAt(Frames[0].Pixels, 1024, 511, 100), Red);
	EXPECT_EQ(PixelAt(Frames[0].Pixels, 1024, 512, 100), Blue);
	EXPECT_EQ(FRHICPUDevice::GetDrawRecords().Last().PixelShader, TEXT("FScreenPSsRGBSource"));
	EXPECT_EQ(FRHICPUDevice::GetValidationReports().Num(), 0);
	Grabber->Stop();
}

TEST_F(RenderTargetFrameSourceTest, AGivenSizeStretchesTheWholeTarget)
{
	TArray<FCapturedVideoFrame> Frames = Record(640, 480, 8);
	ASSERT_GE(Frames.Num(), 1);
	const FCapturedVideoFrame& F = Frames[0];
	EXPECT_EQ(FIntPoint(F.Width, F.Height), FIntPoint(640, 480));
	// The edge falls at 640 / 2 = 320. Column 319 samples the target at 319.5 * 1.6 = 511.2 and
	// column 320 at 512.8, each wholly inside its colour even with filtering. Checking the top and
	// bottom rows rules out bars.
	for (int32 Y : {0, 240, 479})
	{
		EXPECT_EQ(PixelAt(F.Pixels, 640, 0, Y), Red);
		EXPECT_EQ(PixelAt(F.Pixels, 640, 319, Y), Red);
		EXPECT_EQ(PixelAt(F.Pixels, 640, 320, Y), Blue);
		EXPECT_EQ(PixelAt(F.Pixels, 640, 639, Y), Blue);
	}
	Grabber->Stop();
}

TEST_F(RenderTargetFrameSourceTest, ResizingTheTargetKeepsTheFrameSizeAndTheWholePicture)
{
	// The first recording fixes the frame size at 1024 by 512 before the target grows.
	ASSERT_GE(Record(0, 0, 8).Num(), 1);
	Target->ResizeTarget(2048, 1024);
	Engine.Step(8);
	TArray<FCapturedVideoFrame> Frames = Drain();
	ASSERT_GE(Frames.Num(), 1);
	// Captures in flight at the resize may still show the old target, so the newest frame is the
	// one to check.
	const FCapturedVideoFrame& F = Frames.Last();
	EXPECT_EQ(FIntPoint(F.Width, F.Height), FIntPoint(1024, 512));
	EXPECT_EQ(PixelAt(F.Pixels, 1024, 511, 300), Red);
	EXPECT_EQ(PixelAt(F.Pixels, 1024, 512, 300), Blue);
	Grabber->Stop();
}

TEST_F(RenderTargetFrameSourceTest, ADestroyedTargetStopsFramesQuietly)
{
	ASSERT_GE(Record(0, 0, 8).Num(), 1);
	Target->MarkAsGarbage();
	CollectGarbage();
	EXPECT_FALSE(Target.IsValid());
	// Captures made before the target died may still arrive; these steps let them through and the
	// drain discards them, so the next count starts clean.
	Engine.Step(2);
	Drain();
	Engine.Step(10);
	EXPECT_EQ(Drain().Num(), 0);
	// Losing the target pauses the frames but does not end the capture.
	EXPECT_TRUE(Grabber->IsCapturing());
	EXPECT_EQ(FRHICPUDevice::GetValidationReports().Num(), 0);
	Grabber->Stop();
}

TEST_F(RenderTargetFrameSourceTest, AnswersFromTheTargetAndItsResource)
{
	FRenderTargetFrameSource Source(Target.Get(), 0, 0);
	EXPECT_EQ(Source.GetFrameSize(), FIntPoint(1024, 512));
	EXPECT_EQ(Source.GetCaptureRect(), FIntRect(0, 0, 1024, 512));
	EXPECT_EQ(Source.GetTextureSize(), FIntPoint(1024, 512));
	EXPECT_EQ(Source.GetPixelFormat(), PF_FloatRGBA);
	EXPECT_FALSE(Source.IsFinalColor());
	EXPECT_FALSE(Source.HasCPUFrame());
	EXPECT_EQ(Source.GetRenderTarget(), Target.Get());

	// Given a size but no resource yet: the source answers the size from the object, while the
	// texture must be null until UpdateResource creates it.
	UTextureRenderTarget2D* Fresh = NewObject<UTextureRenderTarget2D>();
	Fresh->SizeX = 64;
	Fresh->SizeY = 32;
	FRenderTargetFrameSource Uninitialised(Fresh, 0, 0);
	EXPECT_EQ(Uninitialised.GetFrameSize(), FIntPoint(64, 32));
	TRefCountPtr<FRHITexture> Texture;
	ENQUEUE_RENDER_COMMAND(Probe)([&](FRHICommandListImmediate&) { Texture = Uninitialised.GetFrameTexture(); });
	// The command writes to Texture by reference on the render thread, so the flush has to finish
	// before the game thread reads it.
	FlushRenderingCommands();
	EXPECT_FALSE(Texture.IsValid());

	Fresh->UpdateResource();
	ENQUEUE_RENDER_COMMAND(Probe)([&](FRHICommandListImmediate&) { Texture = Uninitialised.GetFrameTexture(); });
	FlushRenderingCommands();
	ASSERT_TRUE(Texture.IsValid());
	EXPECT_EQ(Texture->GetSizeXY(), FIntPoint(64, 32));
	Texture.SafeRelease();

	FRenderTargetFrameSource Gone(nullptr, 0, 0);
	EXPECT_EQ(Gone.GetFrameSize(), FIntPoint(0, 0));
	EXPECT_EQ(Gone.GetRenderTarget(), nullptr);
}

TEST_F(RenderTargetFrameSourceTest, PixelFormatIsTheTargetsOwnAndUnknownOnceItHasGone)
{
	for (const EPixelFormat Format : {PF_B8G8R8A8, PF_R8G8B8A8, PF_FloatRGBA})
	{
		UTextureRenderTarget2D* Own = NewObject<UTextureRenderTarget2D>();
		Own->InitCustomFormat(16, 8, Format, false);
		EXPECT_EQ(FRenderTargetFrameSource(Own, 0, 0).GetPixelFormat(), Format) << int32(Format);
	}
	FRenderTargetFrameSource Source(Target.Get(), 0, 0);
	Target->MarkAsGarbage();
	CollectGarbage();
	ASSERT_FALSE(Target.IsValid());
	EXPECT_EQ(Source.GetPixelFormat(), PF_Unknown);
	EXPECT_EQ(Source.GetRenderTarget(), nullptr);
}

TEST_F(RenderTargetFrameSourceTest, ContentThatLeavesTheTargetInARenderTargetStateIsReported)
{
	// The painter reads this flag on each frame, so setting it before Record affects every draw of
	// the recording.
	bLeaveSamplable = false;
	Record(0, 0, 3);
	const TArray<FString> Reports = FRHICPUDevice::GetValidationReports();
	ASSERT_GE(Reports.Num(), 1);
	EXPECT_TRUE(Reports[0].Contains(TEXT("render-target state")));
	Grabber->Stop();
}
} // namespace
