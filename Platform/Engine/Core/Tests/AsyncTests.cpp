/*
 * Checks that callables started on a new thread or queued for the game thread hand their results
 * back through futures. The thread tests identify the worker by its name, and the queue test
 * drains the tasks itself. The last test covers overriding the device description.
 */
#include "Async/Async.h"
#include "HAL/Event.h"
#include "HAL/PlatformMisc.h"
#include "HAL/RunnableThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
FString CurrentThreadName() { return FThreadManager::GetThreadName(FPlatformTLS::GetCurrentThreadId()); }
} // namespace

TEST(Async, ThreadModesRunOnNamedThreadsAndDeliverResults)
{
	TFuture<FString> A = Async(EAsyncExecution::Thread, [] { return CurrentThreadName(); });
	TFuture<FString> B = AsyncThread([] { return CurrentThreadName(); });
	// The trailing space matters: without it the prefix would also match "TAsyncThread".
	EXPECT_TRUE(A.Get().StartsWith(TEXT("TAsync "))) << A.Get().ToUtf8();
	EXPECT_FALSE(A.Get().StartsWith(TEXT("TAsyncThread")));
	EXPECT_TRUE(B.Get().StartsWith(TEXT("TAsyncThread "))) << B.Get().ToUtf8();
	// Numbers run on per kind of thread.
	TFuture<FString> C = Async(EAsyncExecution::Thread, [] { return CurrentThreadName(); });
	EXPECT_NE(A.Get(), C.Get());
	EXPECT_TRUE(A.IsReady());
}

TEST(Async, VoidFutureCompletesAfterCallbackAndCapturesAreGone)
{
	std::atomic<int32> Order{0};
	int32 CallbackSaw = -1;
	TSharedPtr<int32> Captured = MakeShared<int32>(7);
	// A weak watch on the value the task captures; it expires only when the last strong reference
	// is gone.
	TWeakPtr<int32> Watch = Captured;
	FEvent Gate(true);
	TFuture<void> Done = AsyncThread(
		[&Gate, &Order, Keep = Captured] {
			Gate.Wait();
			Order = 1;
		},
		0, TPri_Normal, [&] { CallbackSaw = Order.load(); });
	// Drops the test's own reference, leaving the task's copy as the only one keeping the value
	// alive.
	Captured.Reset();
	// The gate is still closed, so the worker cannot finish and this wait must time out.
	EXPECT_FALSE(Done.WaitFor(FTimespan::FromMilliseconds(20)));
	EXPECT_FALSE(Done.IsReady());
	Gate.Trigger();
	Done.Wait();
	EXPECT_EQ(CallbackSaw, 1);
	EXPECT_FALSE(Watch.IsValid());
	EXPECT_TRUE(Done.WaitFor(FTimespan::FromMilliseconds(1)));
}

TEST(Async, MainThreadModeRunsAtTheGameThreadsTaskPass)
{
	TFuture<int32> Result = Async(EAsyncExecution::TaskGraphMainThread, [] { return 42; });
	EXPECT_FALSE(Result.IsReady());
	FTaskGraphInterface::Get().ProcessThreadUntilIdle(ENamedThreads::GameThread);
	ASSERT_TRUE(Result.IsReady());
	EXPECT_EQ(Result.Get(), 42);
	TFuture<int32> Empty;
	EXPECT_FALSE(Empty.IsValid());
	EXPECT_FALSE(Empty.WaitFor(FTimespan::FromMilliseconds(1)));
}

TEST(PlatformMisc, DeviceMakeAndModelCanBeOverridden)
{
	EXPECT_TRUE(FPlatformMisc::GetDeviceMakeAndModel().Contains(TEXT("|")));
	FPlatformMisc::SetDeviceMakeAndModel(TEXT("Oculus|Quest 3"));
	EXPECT_EQ(FPlatformMisc::GetDeviceMakeAndModel(), TEXT("Oculus|Quest 3"));
	// An empty string clears the override, so later tests see the machine's own description.
	FPlatformMisc::SetDeviceMakeAndModel(FString());
	EXPECT_NE(FPlatformMisc::GetDeviceMakeAndModel(), TEXT("Oculus|Quest 3"));
}
