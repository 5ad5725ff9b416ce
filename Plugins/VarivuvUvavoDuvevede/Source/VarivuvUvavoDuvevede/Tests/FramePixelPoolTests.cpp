// The captured frames' pixel memory: kept once a frame is written or dropped, and filled again by the next capture.
#include "EncoderPumpSupport.h"
#include "FrameCaptureTestSupport.h"
#include "FrameGrabberExt.h"
#include "FramePixelPool.h"
#include "TimedRing.h"

#include <gtest/gtest.h>

namespace
{
class FramePixelPoolTest : public ::testing::Test
{
protected:
	void SetUp() override { Pool.Empty(); }
	void TearDown() override { Pool.Empty(); }
	FFramePixelPool& Pool = FFramePixelPool::Get();
};

TEST_F(FramePixelPoolTest, AKeptArrayServesTheSmallestRequestItHolds)
{
	TArray<uint8> Small = Pool.Acquire(1000);
	TArray<uint8> Large = Pool.Acquire(4000);
	ASSERT_EQ(Small.Num(), 1000);
	ASSERT_EQ(Large.Num(), 4000);
	const uint8* SmallMemory = Small.GetData();
	const uint8* LargeMemory = Large.GetData();
	Pool.Release(MoveTemp(Large));
	Pool.Release(MoveTemp(Small));
	Pool.Release(TArray<uint8>());
	EXPECT_EQ(Pool.NumKept(), 2);

	// 900 bytes fit both: the smaller array serves, and the larger one is left for a larger frame.
	const TArray<uint8> A = Pool.Acquire(900);
	EXPECT_EQ(A.GetData(), SmallMemory);
	EXPECT_EQ(A.Num(), 900);
	const TArray<uint8> B = Pool.Acquire(1001);
	EXPECT_EQ(B.GetData(), LargeMemory);
	EXPECT_EQ(B.Num(), 1001);
	const TArray<uint8> C = Pool.Acquire(4001);
	EXPECT_EQ(C.Num(), 4001);
	EXPECT_EQ(Pool.NumKept(), 0);
}

TEST_F(FramePixelPoolTest, ThePoolKeepsAFewArraysAndLetsTheOldestGo)
{
	TArray<TArray<uint8>> Arrays;
	TArray<const uint8*> Memory;
	for (int32 I = 0; I <= FFramePixelPool::MaxKept; ++I)
	{
		Arrays.Add(Pool.Acquire(64));
		Memory.Add(Arrays.Last().GetData());
	}
	for (TArray<uint8>& Pixels : Arrays) Pool.Release(MoveTemp(Pixels));
	EXPECT_EQ(Pool.NumKept(), FFramePixelPool::MaxKept);

	// The first array released went; the others serve again, oldest first.
	TArray<TArray<uint8>> Again;
	TArray<const uint8*> Served;
	for (int32 I = 0; I < FFramePixelPool::MaxKept; ++I)
	{
		Again.Add(Pool.Acquire(64));
		Served.Add(Again.Last().GetData());
	}
	EXPECT_EQ(Served, TArray<const uint8*>(Memory.GetData() + 1, FFramePixelPool::MaxKept));

	for (TArray<uint8>& Pixels : Again) Pool.Release(MoveTemp(Pixels));
	Pool.Empty();
	EXPECT_EQ(Pool.NumKept(), 0);
}

TEST_F(FramePixelPoolTest, AFrameDroppedFromTheLastSecondsWindowKeepsItsMemory)
{
	TTimedRing<FCapturedVideoFrame> Ring(10.f);
	Ring.SetWindow(1.f);
	const uint8* Oldest = nullptr;
	for (int32 I = 0; I < 3; ++I)
	{
		FCapturedVideoFrame Frame = MakeFrame(64, 36, int64(I) * 6000000);
		if (I == 0) Oldest = Frame.Pixels.GetData();
		Ring.Push(Frame);
	}
	// The third frame lies 1.2 s after the first: the first left the window.
	EXPECT_EQ(Ring.Num(), 2u);
	ASSERT_EQ(Pool.NumKept(), 1);
	EXPECT_EQ(Pool.Acquire(64 * 36 * 4).GetData(), Oldest);
}

class FramePixelPoolRoadTest : public FramePixelPoolTest
{
protected:
	FScopedTestEngine Engine;
};

TEST_F(FramePixelPoolRoadTest, TheGrabberFillsTheMemoryOfAFrameHandedBack)
{
	FRHICPUDevice::ResetSimulation();
	TSharedPtr<FTestFrameSource, ESPMode::ThreadSafe> Source = MakeShared<FTestFrameSource, ESPMode::ThreadSafe>(FIntPoint(64, 36));
	FFrameGrabberExt Core(Source, FIntPoint(64, 36), PF_B8G8R8A8);
	Core.StartCapturingFrames();
	const uint8* HandedBack = nullptr;
	TArray<const uint8*> Filled;
	for (int32 Capture = 1; Capture <= 8 && Filled.Num() < 2; ++Capture)
	{
		Source->PaintPicture(Capture);
		Core.CaptureThisFrame();
		Engine.Step();
		for (FCapturedFrameDataExt& Frame : Core.GetCapturedFrames())
		{
			// Each record shows the capture two requests back, also in reused memory.
			EXPECT_EQ(PixelAt(Frame.ColorBuffer, 64, 0, 0), ColorForPicture(Capture - 2));
			Filled.Add(Frame.ColorBuffer.GetData());
			if (!HandedBack)
			{
				HandedBack = Frame.ColorBuffer.GetData();
				Pool.Release(MoveTemp(Frame.ColorBuffer));
			}
		}
	}
	Core.StopCapturingFrames();
	Core.Shutdown();
	ASSERT_EQ(Filled.Num(), 2);
	EXPECT_EQ(Filled[1], HandedBack);
}

TEST_F(FramePixelPoolTest, TheEncoderHandsEveryWrittenFrameBackAndTheStopLetsThemGo)
{
	FScopedTestEngine Engine;
	FAudioDeviceTestHooks::SetMainDeviceAvailable(true);
	FScratchFolder Scratch("zorva-pixel-pool");
	const FString Folder = FString(UTF8_TO_TCHAR(Scratch.String().c_str())) + TEXT("/");
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = EncoderPump::MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(EncoderPump::W, EncoderPump::H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("pool")));
	ASSERT_TRUE(Encoder->StartEncoder());
	EncoderPump::FPumpOptions O;
	O.Frames = 3;
	EncoderPump::Pump(*Encoder, O);
	EXPECT_TRUE(WaitFor([&] { return Pool.NumKept() == 3; }));
	Encoder->StopEncoder();
	EXPECT_EQ(Pool.NumKept(), 0);
}
} // namespace
