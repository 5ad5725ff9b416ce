// Recording the viewport with the widgets over it: the size, where the viewport lies in the back buffer, which
// back buffer is kept, and what the frames hold.
#include "DynamicRHI.h"
#include "Framework/Application/SlateApplication.h"
#include "PrivateAccess.h"
#include "ViewportTestSupport.h"
#include "ViewportWithUIFrameSource.h"

#include <thread>

ZORVA_PRIVATE_MEMBER(FViewportResizeDelegate, FSceneViewport, OnSceneViewportResizeDel, FOnSceneViewportResize);

namespace
{
using FUISource = TSharedPtr<FViewportWithUIFrameSource, ESPMode::ThreadSafe>;
FUISource MakeUISource(int32 Width, int32 Height) { return MakeShared<FViewportWithUIFrameSource, ESPMode::ThreadSafe>(Width, Height); }

const FColor Black(0, 0, 0, 255);
const FColor Red(255, 0, 0, 255);

TEST_F(ViewportTest, RequestedSizeHoldsUntilTheViewportIsResized)
{
	FUISource Source = MakeUISource(1280, 720);
	EXPECT_EQ(Source->GetFrameSize(), FIntPoint(1280, 720));
	EXPECT_EQ(Source->GetCaptureRect(), FIntRect(0, 0, 320, 180));
	EXPECT_EQ(Source->GetTextureSize(), FIntPoint(320, 180));

	TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber = MakeShared<FRuntimeFrameGrabber, ESPMode::ThreadSafe>(Source, 60);
	Grabber->Start(false);
	Engine.Step(6);
	Window()->Resize(FVector2D(400, 240));
	Engine.Step(6);
	EXPECT_EQ(Source->GetFrameSize(), FIntPoint(400, 240));
	EXPECT_EQ(Source->GetCaptureRect(), FIntRect(0, 0, 400, 240));
	EXPECT_EQ(Source->GetTextureSize(), FIntPoint(400, 240));
	// A grabber that is capturing keeps the size it started with.
	FCapturedVideoFrame Frame;
	int32 Popped = 0;
	while (Grabber->PopFrame(Frame))
	{
		EXPECT_EQ(FIntPoint(Frame.Width, Frame.Height), FIntPoint(1280, 720));
		++Popped;
	}
	EXPECT_GT(Popped, 0);
	Grabber->Stop();
}

TEST_F(ViewportTest, RequestedZeroGivesTheViewportSize)
{
	for (FIntPoint Requested : {FIntPoint(0, 720), FIntPoint(1280, 0), FIntPoint(-1, -1)})
	{
		EXPECT_EQ(MakeUISource(Requested.X, Requested.Y)->GetFrameSize(), FIntPoint(320, 180));
	}
}

TEST_F(ViewportTest, GeometryIsInPhysicalPixelsAndTruncated)
{
	struct FCase
	{
		FVector2D WindowSize;
		float DPIScale;
		FVector2D Position, ViewportSize;
		FIntRect CaptureRect;
		FIntPoint WindowPixels;
	};
	const FCase Cases[] = {
		// The viewport fills a window at 150 % display scaling: 480 x 270 pixels are 320 x 180 Slate units.
		{FVector2D(480, 270), 1.5f, FVector2D(0, 0), FVector2D(320, 180), FIntRect(0, 0, 480, 270), FIntPoint(480, 270)},
		// Corners are truncated toward zero.
		{FVector2D(400, 300), 1.f, FVector2D(10.7, 20.2), FVector2D(200, 100), FIntRect(10, 20, 210, 120), FIntPoint(400, 300)},
		// Letterboxed at 125 %: 16 / 1.25 = 12.8 units down, 800 x 450 units of a 1000 x 600 pixel window.
		{FVector2D(1000, 600), 1.25f, FVector2D(0, 12.8), FVector2D(800, 450), FIntRect(0, 16, 1000, 578), FIntPoint(1000, 600)},
	};
	for (const FCase& Case : Cases)
	{
		PlaceViewport(Case.WindowSize, Case.Position, Case.ViewportSize, Case.DPIScale);
		FUISource Source = MakeUISource(0, 0);
		EXPECT_EQ(Source->GetCaptureRect(), Case.CaptureRect) << Case.DPIScale;
		EXPECT_EQ(Source->GetTextureSize(), Case.WindowPixels) << Case.DPIScale;
		EXPECT_EQ(Source->GetFrameSize(), SceneViewport().GetSize());
	}
}

TEST_F(ViewportTest, AViewportThatIsNotVisibleIsCapturedWhole)
{
	TSharedRef<SCanvas> Canvas = PlaceViewport(FVector2D(400, 300), FVector2D(50, 40), FVector2D(200, 100));
	Canvas->SetVisibility(EVisibility::Hidden);
	FUISource Source = MakeUISource(0, 0);
	EXPECT_EQ(Source->GetCaptureRect(), FIntRect(0, 0, 200, 100));
	EXPECT_EQ(Source->GetTextureSize(), FIntPoint(0, 0));
}

TEST_F(ViewportTest, KeepsTheCapturedWindowsLastBackBuffer)
{
	FUISource Source = MakeUISource(0, 0);
	EXPECT_FALSE(TextureOf(*Source).IsValid());

	TSharedRef<SWindow> Other = FSlateApplication::Get().AddWindow(MakeShared<SWindow>(FVector2D(64, 48)));
	FPresentCounter GamePresents(&Window().Get());
	FPresentCounter OtherPresents(&Other.Get());
	Engine.Step(3);
	ASSERT_EQ(OtherPresents.Presents(), 3);
	TRefCountPtr<FRHITexture> Kept = TextureOf(*Source);
	ASSERT_TRUE(Kept.IsValid());
	EXPECT_EQ(Kept.GetReference(), GamePresents.LastBackBuffer());
	EXPECT_EQ(Kept->GetSizeXY(), FIntPoint(320, 180));

	// Minimised, the window is not presented; the last back buffer stays.
	Window()->Minimize();
	const int32 Before = GamePresents.Presents();
	Engine.Step(3);
	EXPECT_EQ(GamePresents.Presents(), Before);
	EXPECT_EQ(TextureOf(*Source).GetReference(), Kept.GetReference());
	Window()->Restore();
	FSlateApplication::Get().RequestDestroyWindow(Other);
}

TEST_F(ViewportTest, PixelFormatFollowsTheRHI)
{
	struct FCase
	{
		ERHIInterfaceType Type;
		EPixelFormat Format;
	};
	for (const FCase& Case : {FCase{ERHIInterfaceType::OpenGL, PF_R8G8B8A8}, FCase{ERHIInterfaceType::D3D11, PF_B8G8R8A8},
			 FCase{ERHIInterfaceType::D3D12, PF_B8G8R8A8}, FCase{ERHIInterfaceType::Vulkan, PF_B8G8R8A8}})
	{
		FDynamicRHI::SetInterfaceTypeOverride(Case.Type);
		FUISource Source = MakeUISource(0, 0);
		EXPECT_EQ(Source->GetPixelFormat(), Case.Format);
		Engine.Step();
		// The back buffer Slate hands over has that format too.
		EXPECT_EQ(TextureOf(*Source)->GetFormat(), Case.Format);
	}
}

TEST_F(ViewportTest, FramesHoldTheWidgetsCroppedToTheViewport)
{
	for (ERHIInterfaceType Type : {ERHIInterfaceType::D3D12, ERHIInterfaceType::OpenGL})
	{
		FDynamicRHI::SetInterfaceTypeOverride(Type);
		// A 400 x 300 window, the 320 x 180 viewport at (40, 60); a red block over the viewport's top-left
		// corner and a white one outside the viewport.
		TSharedRef<SCanvas> Canvas = PlaceViewport(FVector2D(400, 300), FVector2D(40, 60), FVector2D(320, 180));
		Canvas->AddSlot(MakeShared<SColorBlock>(FLinearColor(1, 0, 0, 1)), FVector2D(30, 50), FVector2D(50, 30));
		Canvas->AddSlot(MakeShared<SColorBlock>(FLinearColor(1, 1, 1, 1)), FVector2D(0, 250), FVector2D(400, 50));
		TArray<FCapturedVideoFrame> Frames = Capture(MakeUISource(0, 0), 8);
		ASSERT_GE(Frames.Num(), 1);
		const FCapturedVideoFrame& F = Frames.Last();
		ASSERT_EQ(FIntPoint(F.Width, F.Height), FIntPoint(320, 180));
		// The red block covers (30..80, 50..80) of the window: (0..40, 0..20) of the viewport.
		EXPECT_EQ(PixelAt(F.Pixels, 320, 0, 0), Red);
		EXPECT_EQ(PixelAt(F.Pixels, 320, 39, 19), Red);
		EXPECT_EQ(PixelAt(F.Pixels, 320, 40, 19), Black);
		EXPECT_EQ(PixelAt(F.Pixels, 320, 39, 20), Black);
		// The white block below the viewport is not in the frame.
		EXPECT_EQ(PixelAt(F.Pixels, 320, 160, 179), Black);
	}
}

TEST(ViewportWithUIFrameSource, StaysEmptyWithoutAGameEngine)
{
	{
		FViewportWithUIFrameSource Source(1280, 720);
		EXPECT_EQ(Source.GetFrameSize(), FIntPoint(0, 0));
		EXPECT_EQ(Source.GetCaptureRect(), FIntRect());
		EXPECT_EQ(Source.GetTextureSize(), FIntPoint(0, 0));
		EXPECT_FALSE(Source.GetFrameTexture().IsValid());
	}
	FScopedTestEngine Engine(TEXT("-ResX=320 -ResY=180"));
	UEngine* GameEngine = GEngine;
	UViewportTestEditorEngine* EditorEngine = NewObject<UViewportTestEditorEngine>();
	GEngine = EditorEngine;
	{
		FViewportWithUIFrameSource Source(1280, 720);
		GEngine = GameEngine;
		Engine.Step(3);
		EXPECT_EQ(Source.GetFrameSize(), FIntPoint(0, 0));
		EXPECT_EQ(Source.GetTextureSize(), FIntPoint(0, 0));
		EXPECT_FALSE(TextureOf(Source).IsValid());
	}
	GEngine = GameEngine;
}

// Sources made and destroyed while the render thread presents: each is unbound from Slate's back-buffer event by
// the time its destructor returns, also when the render thread has not yet come to the removal, so no back-buffer
// call reaches a destroyed source; nor does a later resize of the viewport.
TEST_F(ViewportTest, SourcesComeAndGoWhileFramesArePresented)
{
	FSlateRenderer::FOnBackBufferReadyToPresent& BackBufferReady = FSlateApplication::Get().GetRenderer()->OnBackBufferReadyToPresent();
	const FOnSceneViewportResize& Resized = SceneViewport().*Member(FViewportResizeDelegate());
	TSharedRef<SWindow> Other = FSlateApplication::Get().AddWindow(MakeShared<SWindow>(FVector2D(64, 48)));
	for (int32 I = 0; I < 200; ++I)
	{
		FUISource Source = MakeUISource(0, 0);
		const FViewportWithUIFrameSource* Raw = Source.Get();
		ASSERT_TRUE(BackBufferReady.IsBoundToObject(Raw));
		ASSERT_TRUE(Resized.IsBound());
		// Enqueues the presents and returns while the render thread runs them.
		FSlateApplication::Get().Tick(1.f / 60.f);
		if (I % 3 == 0) std::this_thread::yield();
		{
			// Every fourth source goes while the render thread is held up behind the presents.
			TOptional<FRenderThreadHold> Hold;
			if (I % 4 == 0) Hold.Emplace();
			Source.Reset();
			EXPECT_FALSE(BackBufferReady.IsBoundToObject(Raw)) << I;
			EXPECT_FALSE(Resized.IsBound()) << I;
		}
		if (I % 10 == 0) Engine.Step();
	}
	FSlateApplication::Get().RequestDestroyWindow(Other);
	Engine.Step();
}
} // namespace
