// The read-back core and its surfaces: two requests of delay, lost pictures, the resample pass and the copy out.
#include "FrameCaptureTestSupport.h"
#include "FrameGrabberExt.h"
#include "HAL/Event.h"
#include "Misc/CoreDelegates.h"

#include <gtest/gtest.h>

namespace
{
// The engine is a member, so it is built before SetUp runs and outlives the cores and sources that
// a test body declares. A step of it is one frame of 1/60 s, and its end of frame is where the
// core takes the requested pictures.
class FrameGrabberTest : public ::testing::Test
{
protected:
	// Some tests change the simulated read-back latency or row layout and do not set it back; the
	// reset here keeps that out of the next test, as well as pixels left in pooled targets.
	void SetUp() override { FRHICPUDevice::ResetSimulation(); }

	using FSourcePtr = TSharedPtr<FTestFrameSource, ESPMode::ThreadSafe>;
	static FSourcePtr MakeSource(FIntPoint Extent, EPixelFormat Format = PF_B8G8R8A8)
	{
		return MakeShared<FTestFrameSource, ESPMode::ThreadSafe>(Extent, Format);
	}
	// Requests one capture per frame for Frames frames and collects what the core hands over.
	TArray<FCapturedFrameDataExt> CaptureEachFrame(FFrameGrabberExt& Core, int32 Frames)
	{
		// Holds only what came out while stepping. After a default start the first two captures
		// are discarded and the last two are still in flight, so 5 captures return 1 frame; the
		// rest needs a shutdown and another GetCapturedFrames.
		TArray<FCapturedFrameDataExt> All;
		for (int32 I = 0; I < Frames; ++I)
		{
			// The request has to come before the step, because the end of that step's frame serves
			// it.
			Core.CaptureThisFrame();
			Engine.Step();
			for (FCapturedFrameDataExt& F : Core.GetCapturedFrames()) All.Add(MoveTemp(F));
		}
		return All;
	}

	FScopedTestEngine Engine;
};

TEST_F(FrameGrabberTest, FirstRecordHoldsTheThirdCaptureAndTheStopHandsOnTheLastTwo)
{
	FSourcePtr Source = MakeSource(FIntPoint(64, 36));
	FFrameGrabberExt Core(Source, FIntPoint(64, 36), PF_B8G8R8A8);
	Core.StartCapturingFrames();

	TArray<int32> RecordsAfterCapture;
	TArray<FColor> FirstPixels;
	for (int32 Capture = 1; Capture <= 7; ++Capture)
	{
		// Every capture gets its own colour, so the colour of a pixel tells which capture a record
		// came from.
		Source->PaintPicture(Capture);
		Core.CaptureThisFrame();
		Engine.Step();
		TArray<FCapturedFrameDataExt> Frames = Core.GetCapturedFrames();
		RecordsAfterCapture.Add(Frames.Num());
		for (const FCapturedFrameDataExt& F : Frames)
		{
			EXPECT_EQ(F.BufferSize, FIntPoint(64, 36));
			EXPECT_EQ(F.PixelFormat, uint8(PF_B8G8R8A8));
			ASSERT_EQ(F.ColorBuffer.Num(), 64 * 36 * 4);
			FirstPixels.Add(PixelAt(F.ColorBuffer, 64, 0, 0));
		}
	}
	// Captures 1 and 2 are dropped after the start, and a picture comes out two captures after its
	// own. Picture 3 therefore arrives with capture 5, picture 4 with 6 and picture 5 with 7.
	EXPECT_EQ(RecordsAfterCapture, TArray<int32>({0, 0, 0, 0, 1, 1, 1}));
	ASSERT_EQ(FirstPixels.Num(), 3);
	EXPECT_EQ(FirstPixels[0], ColorForPicture(3));
	EXPECT_EQ(FirstPixels[1], ColorForPicture(4));
	EXPECT_EQ(FirstPixels[2], ColorForPicture(5));

	// Captures 6 and 7 are in flight; the stop waits for them and hands them on, oldest first. A request after the
	// stop is no capture.
	Core.StopCapturingFrames();
	Core.CaptureThisFrame();
	Core.Shutdown();
	TArray<FCapturedFrameDataExt> Last = Core.GetCapturedFrames();
	ASSERT_EQ(Last.Num(), 2);
	EXPECT_EQ(PixelAt(Last[0].ColorBuffer, 64, 0, 0), ColorForPicture(6));
	EXPECT_EQ(PixelAt(Last[1].ColorBuffer, 64, 0, 0), ColorForPicture(7));
	// Further frames show that neither the request made after the stop nor the end of frame brings
	// out another record once the core is shut down.
	Engine.Step(4);
	EXPECT_EQ(Core.GetCapturedFrames().Num(), 0);
	EXPECT_EQ(Core.GetState(), EFrameGrabberStateExt::Inactive);
}

TEST_F(FrameGrabberTest, WithoutTheStartDiscardEveryCaptureComesOutByTheStop)
{
	// Whatever the read-back latency within the surface turn, the stop waits for the copies still in flight.
	for (const int32 Latency : {1, 2})
	{
		// With 1 or 2 captures nothing comes out before the stop; with 3 the first picture does,
		// and with 6 the surfaces are used again.
		for (const int32 Captures : {1, 2, 3, 6})
		{
			FRHICPUDevice::SetReadbackLatencyFrames(Latency);
			FSourcePtr Source = MakeSource(FIntPoint(16, 8));
			FFrameGrabberExt Core(Source, FIntPoint(16, 8), PF_B8G8R8A8);
			// The second argument is the number of captures to discard after the start, here none.
			// The -1 gives no time origin, so timestamps count from the start.
			Core.StartCapturingFrames(-1, 0);
			TArray<int32> Pictures;
			auto Collect = [&] {
				for (const FCapturedFrameDataExt& F : Core.GetCapturedFrames())
				{
					int32 Picture = -1;
					// Finds the number whose colour the pixel has. The colours of pictures 1 to 6
					// all differ, so at most one matches; a pixel that matches none stays -1 and
					// fails the comparison below.
					for (int32 P = 1; P <= Captures; ++P) Picture = PixelAt(F.ColorBuffer, 16, 0, 0) == ColorForPicture(P) ? P : Picture;
					Pictures.Add(Picture);
				}
			};
			for (int32 Capture = 1; Capture <= Captures; ++Capture)
			{
				Source->PaintPicture(Capture);
				Core.CaptureThisFrame();
				Engine.Step();
				Collect();
			}
			Core.StopCapturingFrames();
			Core.Shutdown();
			// The second collection appends what the shutdown waited for. Comparing the joined
			// list with 1..Captures catches a lost, doubled or reordered picture alike.
			Collect();
			TArray<int32> Expected;
			for (int32 P = 1; P <= Captures; ++P) Expected.Add(P);
			EXPECT_EQ(Pictures, Expected) << Captures << " captures, latency " << Latency;
		}
	}
}

TEST_F(FrameGrabberTest, RequestsNotYetServedAtTheStopTakeTheCurrentPictureOldestFirst)
{
	FSourcePtr Source = MakeSource(FIntPoint(16, 8));
	// Without a texture the requests cannot be served and stay queued, which leaves two of them
	// open at the stop.
	Source->bOffersTexture = false;
	FFrameGrabberExt Core(Source, FIntPoint(16, 8), PF_B8G8R8A8);
	Core.StartCapturingFrames(-1, 0);
	Core.CaptureThisFrame();
	Engine.Step(2);
	Core.CaptureThisFrame();
	Engine.Step();
	EXPECT_TRUE(Core.GetCapturedFrames().IsEmpty());
	Source->PaintPicture(5);
	Source->bOffersTexture = true;
	// No frame is stepped after the texture appears, so only the stop and the shutdown can have
	// served the two requests. Both show picture 5, although it was painted after they were made.
	Core.StopCapturingFrames();
	Core.Shutdown();
	TArray<FCapturedFrameDataExt> Frames = Core.GetCapturedFrames();
	ASSERT_EQ(Frames.Num(), 2);
	EXPECT_EQ(PixelAt(Frames[0].ColorBuffer, 16, 0, 0), ColorForPicture(5));
	EXPECT_EQ(PixelAt(Frames[1].ColorBuffer, 16, 0, 0), ColorForPicture(5));
	// Each keeps the time it was asked for: the second two frames after the first.
	EXPECT_EQ(Frames[0].Timestamp, 0);
	// Times are in units of 100 ns: two frames of 1/60 s give 333333.
	EXPECT_EQ(Frames[1].Timestamp, FMath::RoundToInt64(2 * 1e7 / 60.0));
}

TEST_F(FrameGrabberTest, RequestsWaitWhileTheSourceHasNoTexture)
{
	FSourcePtr Source = MakeSource(FIntPoint(16, 16));
	Source->bOffersTexture = false;
	FFrameGrabberExt Core(Source, FIntPoint(16, 16), PF_B8G8R8A8);
	Core.StartCapturingFrames();
	// A second start while capturing must not bind the end-of-frame handler again; if it did, the
	// three frames below would ask for the texture six times.
	Core.StartCapturingFrames();
	FRHICPUDevice::ClearDrawRecords();
	const int32 QueriesBefore = Source->TextureQueries.load();

	Core.CaptureThisFrame();
	Engine.Step(3);
	EXPECT_EQ(FRHICPUDevice::GetDrawRecords().Num(), 0);
	// Asked once per end of frame: the second start bound nothing more.
	EXPECT_EQ(Source->TextureQueries.load() - QueriesBefore, 3);

	Source->bOffersTexture = true;
	Engine.Step(3);
	// One request gives one draw, in the first frame that has a texture; the two frames after it
	// have nothing left to serve.
	EXPECT_EQ(FRHICPUDevice::GetDrawRecords().Num(), 1);
	Core.StopCapturingFrames();
	Core.Shutdown();
}

// A texture size and the rectangle it should fill in a 1920 x 1080 frame. The scale is the smaller
// of the two side ratios and the rest is split evenly: 640 x 480 has ratios 3 and 2.25, so it is
// drawn 1440 x 1080 at X = (1920 - 1440) / 2 = 240.
struct FFitCase
{
	FIntPoint Texture;
	int32 X, Y, SizeX, SizeY;
};

class FrameGrabberFitTest : public FrameGrabberTest, public ::testing::WithParamInterface<FFitCase>
{
};

TEST_P(FrameGrabberFitTest, CaptureRectangleIsFittedWithoutDistortion)
{
	const FFitCase Case = GetParam();
	FSourcePtr Source = MakeSource(Case.Texture);
	Source->PaintPicture(1);
	FFrameGrabberExt Core(Source, FIntPoint(1920, 1080), PF_B8G8R8A8);
	Core.StartCapturingFrames();
	FRHICPUDevice::ClearDrawRecords();
	TArray<FCapturedFrameDataExt> Frames = CaptureEachFrame(Core, 5);
	Core.StopCapturingFrames();
	Core.Shutdown();

	const TArray<FRHIDrawRecord> Draws = FRHICPUDevice::GetDrawRecords();
	// All five captures are drawn, also the two whose pictures are discarded after the start; only
	// one record comes out within the five frames.
	ASSERT_EQ(Draws.Num(), 5);
	EXPECT_EQ(Draws[0].PassName, TEXT("FrameGrabberResolveRenderTarget"));
	EXPECT_EQ(Draws[0].X, Case.X);
	EXPECT_EQ(Draws[0].Y, Case.Y);
	EXPECT_EQ(Draws[0].SizeX, Case.SizeX);
	EXPECT_EQ(Draws[0].SizeY, Case.SizeY);
	EXPECT_FLOAT_EQ(Draws[0].SizeU, 1.0f);
	EXPECT_FLOAT_EQ(Draws[0].SizeV, 1.0f);

	ASSERT_EQ(Frames.Num(), 1);
	const TArray<uint8>& P = Frames[0].ColorBuffer;
	// The first and the last pixel of the rectangle: for the 1080 x 1080 texture these are columns
	// 420 and 1499.
	EXPECT_EQ(PixelAt(P, 1920, Case.X, Case.Y), ColorForPicture(1));
	EXPECT_EQ(PixelAt(P, 1920, Case.X + Case.SizeX - 1, Case.Y + Case.SizeY - 1), ColorForPicture(1));
	// Outside the drawn rectangle the pooled target was never written.
	if (Case.Y > 0) { EXPECT_EQ(PixelAt(P, 1920, 0, Case.Y - 1), FColor(0, 0, 0, 0)); }
	if (Case.X > 0) { EXPECT_EQ(PixelAt(P, 1920, Case.X - 1, 0), FColor(0, 0, 0, 0)); }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, FrameGrabberFitTest, ::testing::Values(
	FFitCase{FIntPoint(1920, 800), 0, 140, 1920, 800},
	FFitCase{FIntPoint(1080, 1080), 420, 0, 1080, 1080},
	FFitCase{FIntPoint(1440, 1080), 240, 0, 1440, 1080},
	FFitCase{FIntPoint(640, 480), 240, 0, 1440, 1080}));

TEST_F(FrameGrabberTest, OutsideTheDrawnRectangleThePooledTargetKeepsWhatItHeld)
{
	// The resample pass loads its pooled target rather than clearing it: a letterboxed picture leaves the bars as the
	// last capture of that size drew them.
	auto CaptureOne = [&](FIntPoint Extent, int32 Picture) {
		FSourcePtr Source = MakeSource(Extent);
		Source->PaintPicture(Picture);
		FFrameGrabberExt Core(Source, FIntPoint(16, 8), PF_B8G8R8A8);
		Core.StartCapturingFrames(-1, 0);
		Core.CaptureThisFrame();
		Engine.Step();
		Core.StopCapturingFrames();
		Core.Shutdown();
		TArray<FCapturedFrameDataExt> Frames = Core.GetCapturedFrames();
		// A lambda that returns a value cannot use gtest's ASSERT macros, so a wrong number of
		// frames is reported as an empty array, which the callers assert on.
		return Frames.Num() == 1 ? Frames[0].ColorBuffer : TArray<uint8>();
	};
	// This picture has the frame's shape and covers the whole target. The next capture must use
	// the same frame size to get that target back from the pool, and then overwrites only columns
	// 4 to 11.
	ASSERT_FALSE(CaptureOne(FIntPoint(16, 8), 1).IsEmpty());
	// A square picture in the 16 x 8 frame is drawn 8 x 8 at X = 4.
	const TArray<uint8> Letterboxed = CaptureOne(FIntPoint(8, 8), 2);
	ASSERT_FALSE(Letterboxed.IsEmpty());
	EXPECT_EQ(PixelAt(Letterboxed, 16, 3, 0), ColorForPicture(1));
	EXPECT_EQ(PixelAt(Letterboxed, 16, 4, 0), ColorForPicture(2));
	EXPECT_EQ(PixelAt(Letterboxed, 16, 11, 7), ColorForPicture(2));
	EXPECT_EQ(PixelAt(Letterboxed, 16, 12, 7), ColorForPicture(1));
}

TEST_F(FrameGrabberTest, PointSamplingOnlyWhenTheTextureHasTheExpectedOrTheFrameSize)
{
	struct FCase
	{
		FIntPoint Extent, Expected;
		ESamplerFilter Filter;
	};
	const FCase Cases[] = {
		{FIntPoint(1280, 720), FIntPoint(1280, 720), SF_Point},
		{FIntPoint(1920, 1080), FIntPoint(640, 360), SF_Point},
		{FIntPoint(1280, 720), FIntPoint(1920, 1080), SF_Bilinear},
	};
	for (const FCase& Case : Cases)
	{
		FSourcePtr Source = MakeSource(Case.Extent);
		// The size the source reports may differ from the texture's real one. The filter follows
		// the real size: 1280 x 720 as reported gives point sampling even though it is enlarged,
		// 1920 x 1080 does because it equals the frame, and 1280 x 720 reported as 1920 x 1080
		// matches neither and is blended.
		Source->TextureSize = Case.Expected;
		Source->CaptureRect = FIntRect(FIntPoint(0, 0), Case.Expected);
		FFrameGrabberExt Core(Source, FIntPoint(1920, 1080), PF_B8G8R8A8);
		Core.StartCapturingFrames();
		FRHICPUDevice::ClearDrawRecords();
		// One capture is enough: its draw is recorded although its picture is discarded.
		CaptureEachFrame(Core, 1);
		Core.StopCapturingFrames();
		Core.Shutdown();
		const TArray<FRHIDrawRecord> Draws = FRHICPUDevice::GetDrawRecords();
		ASSERT_EQ(Draws.Num(), 1);
		EXPECT_EQ(Draws[0].Filter, Case.Filter) << Case.Extent.X << "x" << Case.Extent.Y;
	}
}

TEST_F(FrameGrabberTest, BilinearAndPointSamplingGiveTheirOwnPixels)
{
	// A 2 x 1 texture (black, white) into a 4 x 2 frame.
	auto Capture = [&](FIntPoint Expected) {
		FSourcePtr Source = MakeSource(FIntPoint(2, 1));
		FColor* T = reinterpret_cast<FColor*>(Source->Texture->GetData());
		T[0] = FColor(0, 0, 0, 255);
		T[1] = FColor(255, 255, 255, 255);
		Source->TextureSize = Expected;
		Source->CaptureRect = FIntRect(FIntPoint(0, 0), Expected);
		FFrameGrabberExt Core(Source, FIntPoint(4, 2), PF_B8G8R8A8);
		Core.StartCapturingFrames();
		TArray<FCapturedFrameDataExt> Frames = CaptureEachFrame(Core, 5);
		Core.StopCapturingFrames();
		Core.Shutdown();
		TArray<uint8> Row;
		if (Frames.Num() == 1)
		{
			for (int32 X = 0; X < 4; ++X) Row.Add(PixelAt(Frames[0].ColorBuffer, 4, X, 1).R);
		}
		return Row;
	};
	// The texture has the reported size, so it is point sampled and each texel is simply doubled.
	EXPECT_EQ(Capture(FIntPoint(2, 1)), TArray<uint8>({0, 0, 255, 255}));
	// The real 2 x 1 texture matches neither the reported nor the frame size, so it is blended.
	// The four pixel centres fall at -0.25, 0.25, 0.75 and 1.25 between the texel centres 0 and 1;
	// clamped at the ends, that gives 0, 63.75, 191.25 and 255 before rounding.
	EXPECT_EQ(Capture(FIntPoint(4, 2)), TArray<uint8>({0, 64, 191, 255}));
}

TEST_F(FrameGrabberTest, FinalColourIsCopiedAndLinearColourGoesThroughTheSRGBCurve)
{
	for (const bool bFinal : {true, false})
	{
		FSourcePtr Source = MakeSource(FIntPoint(8, 8), PF_FloatRGBA);
		Source->bFinalColor = bFinal;
		Source->Paint(FLinearColor(0.5f, 0.25f, 1.0f, 1.0f));
		FFrameGrabberExt Core(Source, FIntPoint(8, 8), PF_B8G8R8A8);
		Core.StartCapturingFrames();
		FRHICPUDevice::ClearDrawRecords();
		TArray<FCapturedFrameDataExt> Frames = CaptureEachFrame(Core, 5);
		Core.StopCapturingFrames();
		Core.Shutdown();
		ASSERT_EQ(Frames.Num(), 1);
		const FColor C = PixelAt(Frames[0].ColorBuffer, 8, 3, 3);
		EXPECT_EQ(FRHICPUDevice::GetDrawRecords()[0].PixelShader, bFinal ? TEXT("FScreenPS") : TEXT("FScreenPSsRGBSource"));
		if (bFinal)
		{
			// Only scaled to 8 bits: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75 becomes
			// 64.
			EXPECT_EQ(C, FColor(128, 64, 255, 255));
		}
		else
		{
			// The sRGB curve lifts 0.5 to about 0.735 (188) and 0.25 to about 0.537 (137); 1.0 and
			// the alpha stay as they are.
			EXPECT_EQ(C, FColor(188, 137, 255, 255));
		}
	}
}

TEST_F(FrameGrabberTest, PaddedRowsArePackedIntoTheFrame)
{
	FRHICPUDevice::SetReadbackLayout(1, 64, 8);
	// Makes sure that rows really are padded, by 64 texels each; with a pitch of 1920 the test
	// would pass without any packing.
	ASSERT_EQ(FRHICPUDevice::GetReadbackRowPitch(1920), 1984);
	FSourcePtr Source = MakeSource(FIntPoint(1920, 1080));
	Source->PaintPicture(9);
	FFrameGrabberExt Core(Source, FIntPoint(1920, 1080), PF_B8G8R8A8);
	Core.StartCapturingFrames();
	TArray<FCapturedFrameDataExt> Frames = CaptureEachFrame(Core, 5);
	Core.StopCapturingFrames();
	Core.Shutdown();

	ASSERT_EQ(Frames.Num(), 1);
	ASSERT_EQ(Frames[0].ColorBuffer.Num(), 1920 * 1080 * 4);
	const FColor* Pixels = reinterpret_cast<const FColor*>(Frames[0].ColorBuffer.GetData());
	int32 Wrong = 0;
	// Counts the wrong pixels, so that a bad copy gives one failure and not one for each of two
	// million pixels.
	for (int32 I = 0; I < 1920 * 1080; ++I) Wrong += Pixels[I] != ColorForPicture(9) ? 1 : 0;
	EXPECT_EQ(Wrong, 0);
}

TEST_F(FrameGrabberTest, ReadbackLatencyBeyondTheSurfaceTurnLosesEveryPicture)
{
	struct FCase
	{
		int32 LatencyFrames;
		int32 CaptureEvery;
		int32 Records;
	};
	// Ten captures; a surface comes round again two captures later.
	const FCase Cases[] = {{1, 1, 6}, {2, 1, 6}, {3, 1, 0}, {3, 2, 6}, {5, 2, 0}};
	for (const FCase& Case : Cases)
	{
		FRHICPUDevice::SetReadbackLatencyFrames(Case.LatencyFrames);
		FSourcePtr Source = MakeSource(FIntPoint(16, 8));
		FFrameGrabberExt Core(Source, FIntPoint(16, 8), PF_B8G8R8A8);
		Core.StartCapturingFrames();
		int32 Records = 0;
		for (int32 Capture = 0; Capture < 10; ++Capture)
		{
			Core.CaptureThisFrame();
			Engine.Step(Case.CaptureEvery);
			Records += Core.GetCapturedFrames().Num();
		}
		// Records is not added to after this, so the pictures that the shutdown waits for are left
		// out of the count.
		Core.StopCapturingFrames();
		Core.Shutdown();
		EXPECT_EQ(Records, Case.Records) << "latency " << Case.LatencyFrames << " every " << Case.CaptureEvery;
	}
}

TEST_F(FrameGrabberTest, TimestampsAreTheCaptureRequestTimesOnTheDrivenClock)
{
	FSourcePtr Source = MakeSource(FIntPoint(16, 8));
	FFrameGrabberExt Core(Source, FIntPoint(16, 8), PF_B8G8R8A8);
	Core.StartCapturingFrames();
	TArray<FCapturedFrameDataExt> Frames = CaptureEachFrame(Core, 7);
	Core.StopCapturingFrames();
	Core.Shutdown();
	// Seven captures give three records while stepping; the two handed on by the shutdown make
	// five.
	for (FCapturedFrameDataExt& F : Core.GetCapturedFrames()) Frames.Add(MoveTemp(F));
	// Frames of 1/60 s, one request at the start of each: capture k (from 1) was requested (k - 1) / 60 s after
	// the start. The first two are dropped, and mapping two frames later changes nothing.
	ASSERT_EQ(Frames.Num(), 5);
	for (int32 I = 0; I < Frames.Num(); ++I) EXPECT_EQ(Frames[I].Timestamp, FMath::RoundToInt64((I + 2) * 1e7 / 60.0)) << I;

	// Given the recording's origin, times count from there.
	FFrameGrabberExt Later(Source, FIntPoint(16, 8), PF_B8G8R8A8);
	// Puts the origin 0.1 s before now. The driven clock does not advance until the next step, so
	// the first request lies exactly 1000000 units after it.
	const int64 Origin = FMath::RoundToInt64(FPlatformTime::Seconds() * 1e7) - 1000000;
	Later.StartCapturingFrames(Origin, 0);
	Frames = CaptureEachFrame(Later, 3);
	Later.StopCapturingFrames();
	Later.Shutdown();
	for (FCapturedFrameDataExt& F : Later.GetCapturedFrames()) Frames.Add(MoveTemp(F));
	ASSERT_EQ(Frames.Num(), 3);
	EXPECT_EQ(Frames[0].Timestamp, 1000000);
	EXPECT_EQ(Frames[2].Timestamp, 1000000 + FMath::RoundToInt64(2 * 1e7 / 60.0));
}

// A source whose texture query blocks until the test lets it go.
class FBlockingSource : public FTestFrameSource
{
public:
	FBlockingSource() : FTestFrameSource(FIntPoint(8, 8)) {}
	TRefCountPtr<FRHITexture> GetFrameTexture() override
	{
		// Entered tells the test that the handler is inside the query. The flag is set only after
		// the wait, so it stays false for as long as the handler is held.
		Entered->Trigger();
		Release->Wait();
		bReturned = true;
		return FTestFrameSource::GetFrameTexture();
	}
	FEventRef Entered{true};
	FEventRef Release{true};
	std::atomic<bool> bReturned{false};
};

TEST_F(FrameGrabberTest, ShutdownWaitsForTheEndOfFrameHandlerThatIsRunning)
{
	// Without a render thread the handler would run on this thread and wait in the source for a
	// release that only this thread can give.
	ASSERT_TRUE(GIsThreadedRendering.load());
	auto Source = MakeShared<FBlockingSource, ESPMode::ThreadSafe>();
	FFrameGrabberExt Core(Source, FIntPoint(8, 8), PF_B8G8R8A8);
	Core.StartCapturingFrames();
	// Queues just the end of a frame, which leaves this thread free while the handler blocks.
	EnqueueEndOfRenderFrame();
	ASSERT_TRUE(Source->Entered->Wait(10000));

	// The handler is let go only once the shutdown blocks waiting for the render thread: a shutdown that returned
	// without waiting would find it still running.
	FEvent* Release = Source->Release.Get();
	SetRenderCommandFenceWaitObserver([Release] { Release->Trigger(); });
	Core.StopCapturingFrames();
	Core.Shutdown();
	// Read before the Trigger below, which would let a handler that is still blocked run on and
	// set the flag, hiding a shutdown that had not waited.
	const bool bHandlerReturned = Source->bReturned.load();
	SetRenderCommandFenceWaitObserver(nullptr);
	// Frees the handler even if the shutdown did not wait for it, so that a failing test still
	// ends.
	Source->Release->Trigger();
	EXPECT_TRUE(bHandlerReturned);

	// An unchanged count over two more frames shows that the handler is no longer bound.
	const int32 Queries = Source->TextureQueries.load();
	Engine.Step(2);
	EXPECT_EQ(Source->TextureQueries.load(), Queries);
}

// Not a fixture test, because the fixture's engine starts with a render thread; the simulation is
// therefore reset by hand.
TEST(FrameGrabberSingleThreadedTest, CapturesTheSameWayWithoutARenderThread)
{
	FRHICPUDevice::ResetSimulation();
	FScopedTestEngine Engine(TEXT("-onethread"));
	ASSERT_FALSE(GIsThreadedRendering.load());
	auto Source = MakeShared<FTestFrameSource, ESPMode::ThreadSafe>(FIntPoint(16, 8));
	FFrameGrabberExt Core(Source, FIntPoint(16, 8), PF_B8G8R8A8);
	Core.StartCapturingFrames();
	TArray<int32> Pictures;
	for (int32 Capture = 1; Capture <= 6; ++Capture)
	{
		Source->PaintPicture(Capture);
		Core.CaptureThisFrame();
		Engine.Step();
		// A record must show the picture of two captures before, otherwise -1 is noted. Captures 5
		// and 6 bring pictures 3 and 4; the two still in flight at the stop are not collected.
		for (const FCapturedFrameDataExt& F : Core.GetCapturedFrames()) Pictures.Add(PixelAt(F.ColorBuffer, 16, 0, 0) == ColorForPicture(Capture - 2) ? Capture - 2 : -1);
	}
	Core.StopCapturingFrames();
	Core.Shutdown();
	EXPECT_EQ(Pictures, TArray<int32>({3, 4}));
}
} // namespace
