/*
 * Exercises the render thread through its public calls, then a local target pool on its own. The
 * fixture starts the thread before each test and stops it afterwards. Since the commands capture
 * test locals by reference, each test waits with a flush, a fence or a frame end before it reads
 * the results, except where commands run inline.
 */
#include "HAL/Event.h"
#include "HAL/RunnableThread.h"
#include "Misc/CoreDelegates.h"
#include "RenderTargetPool.h"
#include "RenderingThread.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class RenderingThreadTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The thread running the test plays the game thread.
		GGameThreadId = FPlatformTLS::GetCurrentThreadId();
		StartRenderingThread();
	}
	// Does nothing when the test has already stopped the thread itself.
	void TearDown() override { StopRenderingThread(); }
};

TEST_F(RenderingThreadTest, CommandsRunInOrderOnTheRenderThreadAndNestedOnesInline)
{
	TArray<int32> Order;
	bool bOnRenderThread = false;
	ENQUEUE_RENDER_COMMAND(First)([&](FRHICommandListImmediate&) {
		bOnRenderThread = IsInRenderingThread() && !IsInGameThread();
		Order.Add(1);
		// Runs inline in the middle of First, so 2 lands before 3; through the queue it would have
		// come after 3.
		ENQUEUE_RENDER_COMMAND(Nested)([&](FRHICommandListImmediate&) { Order.Add(2); });
		Order.Add(3);
	});
	ENQUEUE_RENDER_COMMAND(Second)([&] { Order.Add(4); });
	FlushRenderingCommands();
	EXPECT_TRUE(bOnRenderThread);
	EXPECT_EQ(Order, TArray<int32>({1, 2, 3, 4}));
	// Counts last for the whole process, so this relies on no other command being named Nested.
	EXPECT_EQ(GetRenderCommandRunCount(TEXT("Nested")), 1);
	EXPECT_FALSE(IsInRenderingThread());
}

TEST_F(RenderingThreadTest, FenceCompletesOnceTheCommandsBeforeItHaveRun)
{
	FEventRef Gate(true);
	// Holds the render thread here so that the fence behind it cannot have passed at the first
	// check.
	ENQUEUE_RENDER_COMMAND(Blocked)([&](FRHICommandListImmediate&) { Gate->Wait(); });
	FRenderCommandFence Fence;
	Fence.BeginFence();
	EXPECT_FALSE(Fence.IsFenceComplete());
	Gate->Trigger();
	Fence.Wait();
	EXPECT_TRUE(Fence.IsFenceComplete());
}

TEST_F(RenderingThreadTest, SingleThreadedModeRunsCommandsInline)
{
	StopRenderingThread();
	EXPECT_FALSE(GIsThreadedRendering.load());
	EXPECT_TRUE(IsInRenderingThread());
	bool bRan = false;
	ENQUEUE_RENDER_COMMAND(Inline)([&](FRHICommandListImmediate&) { bRan = true; });
	// Checked without a flush, because the command ran before the enqueue returned.
	EXPECT_TRUE(bRan);
}

TEST_F(RenderingThreadTest, EndOfFrameBroadcastsOnTheRenderThreadThenEndsTheRHIFrame)
{
	const int64 FrameBefore = FRHICPUDevice::GetFrameNumber();
	std::atomic<int32> Calls{0};
	std::atomic<bool> bAllOnRenderThread{true};
	int64 FrameSeen = -1;
	const FDelegateHandle Handle = FCoreDelegates::OnEndFrameRT.AddLambda([&] {
		bAllOnRenderThread = bAllOnRenderThread && IsInActualRenderingThread();
		FrameSeen = FRHICPUDevice::GetFrameNumber();
		++Calls;
	});
	FinishRenderFrame();
	FinishRenderFrame();
	FCoreDelegates::OnEndFrameRT.Remove(Handle);
	EXPECT_EQ(Calls.load(), 2);
	EXPECT_TRUE(bAllOnRenderThread.load());
	// The broadcast comes before the RHI ends its frame, so the second call sees just the first
	// frame ended, one past the start; after both, the number is two past it.
	EXPECT_EQ(FrameSeen, FrameBefore + 1);
	EXPECT_EQ(FRHICPUDevice::GetFrameNumber(), FrameBefore + 2);
}

TEST(RenderTargetPoolTest, TargetsAreReusedByDescriptionWithTheirContents)
{
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	FRenderTargetPool Pool;
	const FPooledRenderTargetDesc Desc = FPooledRenderTargetDesc::Create2DDesc(FIntPoint(4, 2), PF_B8G8R8A8, FClearValueBinding::None(), TexCreate_None, TexCreate_RenderTargetable);
	TRefCountPtr<IPooledRenderTarget> A;
	ASSERT_TRUE(Pool.FindFreeElement(RHICmdList, Desc, A, TEXT("A")));
	// Fills all 32 bytes: 4 by 2 pixels at 4 bytes each.
	std::memset(A->GetRHI()->GetData(), 0x5A, 4 * 2 * 4);
	FRHITexture* First = A->GetRHI();

	TRefCountPtr<IPooledRenderTarget> B;
	ASSERT_TRUE(Pool.FindFreeElement(RHICmdList, Desc, B, TEXT("B")));
	// The first target is still held, so the same description has to yield a second one.
	EXPECT_NE(B->GetRHI(), First);
	B.SafeRelease();
	A.SafeRelease();

	TRefCountPtr<IPooledRenderTarget> Again;
	ASSERT_TRUE(Pool.FindFreeElement(RHICmdList, Desc, Again, TEXT("Again")));
	// Both targets are free by now, and the search goes in creation order, so the first one comes
	// back.
	EXPECT_EQ(Again->GetRHI(), First);
	EXPECT_EQ(Again->GetRHI()->GetData()[7], 0x5A);
	EXPECT_EQ(Pool.GetNumCreated(), 2);

	TRefCountPtr<IPooledRenderTarget> Other;
	FPooledRenderTargetDesc Bigger = Desc;
	Bigger.Extent = FIntPoint(8, 2);
	ASSERT_TRUE(Pool.FindFreeElement(RHICmdList, Bigger, Other, TEXT("Other")));
	EXPECT_EQ(Pool.GetNumCreated(), 3);
	FPooledRenderTargetDesc Empty = Desc;
	// A zero width fails IsValid, so the request is refused before the pool is searched.
	Empty.Extent = FIntPoint(0, 2);
	TRefCountPtr<IPooledRenderTarget> None;
	EXPECT_FALSE(Pool.FindFreeElement(RHICmdList, Empty, None, TEXT("None")));
}
} // namespace
