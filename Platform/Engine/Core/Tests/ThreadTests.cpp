/*
 * Exercises threads, events, the game thread's task queue, the drivable clock and the stack of
 * library directories. The runnable and its test share an atomic stop flag, a loop counter and a
 * pooled event, and the thread must be killed and deleted before the runnable goes out of scope.
 * Tests that touch process-wide state put it back: pooled events are returned, the clock is
 * released and pushed directories are popped.
 */
#include "CoreMinimal.h"
#include "Async/TaskGraphInterfaces.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/RunnableThread.h"

#include <atomic>
#include <gtest/gtest.h>

namespace
{
class FCountingRunnable : public FRunnable
{
public:
	std::atomic<bool> bStop{false};
	std::atomic<int32> Loops{0};
	FEvent* WakeUp = FPlatformProcess::GetSynchEventFromPool(false);
	~FCountingRunnable() override { FPlatformProcess::ReturnSynchEventToPool(WakeUp); }
	uint32 Run() override
	{
		// The body runs before the flag is tested, so Loops reaches at least 1 even when Stop
		// comes before the first wait.
		do
		{
			WakeUp->Wait(1000);
			++Loops;
		} while (!bStop);
		return 0;
	}
	void Stop() override
	{
		// The flag is set before the trigger; in the other order the thread could wake, still read
		// false and wait again for up to a second.
		bStop = true;
		WakeUp->Trigger();
	}
};
} // namespace

TEST(FRunnableThread, NamedThreadRunsUntilStoppedAndReturnsItsEvent)
{
	// The inner scope destroys the runnable, which hands its event back, before the count is
	// compared again.
	const int32 EventsBefore = FPlatformProcess::GetSynchEventsInUse();
	{
		FCountingRunnable Runnable;
		FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("RuntimeEncoderThread"));
		ASSERT_NE(Thread, nullptr);
		EXPECT_TRUE(FThreadManager::Get().IsThreadRunning(TEXT("RuntimeEncoderThread")));
		EXPECT_EQ(FThreadManager::GetThreadName(Thread->GetThreadID()), FString(TEXT("RuntimeEncoderThread")));
		Runnable.WakeUp->Trigger();
		Thread->Kill(true);
		delete Thread;
		EXPECT_FALSE(FThreadManager::Get().IsThreadRunning(TEXT("RuntimeEncoderThread")));
		EXPECT_GE(Runnable.Loops.load(), 1);
	}
	EXPECT_EQ(FPlatformProcess::GetSynchEventsInUse(), EventsBefore);
}

TEST(FEvent, AutoResetReleasesOneWaitManualResetReleasesAll)
{
	// The second wait fails because the first one consumed the signal; the manual event below
	// stays signalled until Reset.
	FEvent Auto(false);
	Auto.Trigger();
	EXPECT_TRUE(Auto.Wait(0));
	EXPECT_FALSE(Auto.Wait(0));
	FEvent Manual(true);
	Manual.Trigger();
	EXPECT_TRUE(Manual.Wait(0));
	EXPECT_TRUE(Manual.Wait(0));
	Manual.Reset();
	EXPECT_FALSE(Manual.Wait(1));
}

TEST(FEvent, WaiterOnAnotherThreadWakesOnTrigger)
{
	FEvent* Event = FPlatformProcess::GetSynchEventFromPool(false);
	std::atomic<bool> bWoke{false};
	std::thread Waiter([&] {
		Event->Wait();
		bWoke = true;
	});
	// The trigger may come before the other thread waits; the event stays signalled until a wait
	// takes it, so the waiter cannot miss it.
	Event->Trigger();
	Waiter.join();
	EXPECT_TRUE(bWoke);
	FPlatformProcess::ReturnSynchEventToPool(Event);
}

TEST(GameThreadQueue, TasksFromOtherThreadsRunWhenTheGameThreadDrains)
{
	std::atomic<int32> Ran{0};
	std::thread Producer([&] {
		for (int32 I = 0; I < 1000; ++I) AsyncTask(ENamedThreads::GameThread, [&Ran] { ++Ran; });
	});
	Producer.join();
	EXPECT_EQ(Ran.load(), 0);
	// A task that queues another one: both run in one drain.
	AsyncTask(ENamedThreads::GameThread, [&Ran] { AsyncTask(ENamedThreads::GameThread, [&Ran] { ++Ran; }); });
	// 1000 producer tasks, the outer task and the one it queues make 1002; the outer task adds
	// nothing to Ran, hence 1001 below.
	EXPECT_EQ(FTaskGraphInterface::Get().ProcessThreadUntilIdle(ENamedThreads::GameThread), 1002);
	EXPECT_EQ(Ran.load(), 1001);
}

TEST(FPlatformTime, DrivenClockReturnsExactlyWhatTestsSet)
{
	FPlatformTime::DriveClock(100.0);
	EXPECT_EQ(FPlatformTime::Seconds(), 100.0);
	FPlatformTime::AdvanceClock(0.5);
	EXPECT_EQ(FPlatformTime::Seconds(), 100.5);
	FPlatformTime::ReleaseClock();
	// Released, the clock runs again: a later reading differs (a driven clock would repeat 100.5 forever).
	const double Real = FPlatformTime::Seconds();
	double Later = Real;
	// Two readings may fall on the same clock tick, so the loop reads until the value changes,
	// with a bound that ends it if the clock stands still.
	for (int32 Reading = 0; Reading < 1000000 && Later == Real; ++Reading) Later = FPlatformTime::Seconds();
	EXPECT_GT(Later, Real);
}

TEST(FPlatformProcess, DllDirectoriesAreAStack)
{
	const TArray<FString> Before = FPlatformProcess::GetDllDirectories();
	FPlatformProcess::PushDllDirectory(TEXT("/a"));
	FPlatformProcess::PushDllDirectory(TEXT("/b"));
	EXPECT_EQ(FPlatformProcess::GetDllDirectories().Num(), Before.Num() + 2);
	FPlatformProcess::PopDllDirectory(TEXT("/b"));
	FPlatformProcess::PopDllDirectory(TEXT("/a"));
	EXPECT_EQ(FPlatformProcess::GetDllDirectories(), Before);
}
