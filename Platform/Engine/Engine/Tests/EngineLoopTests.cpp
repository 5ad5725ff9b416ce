/*
 * Tests the engine loop, world timers and tickable objects on a real engine, which
 * FScopedTestEngine starts in its constructor and shuts down when its scope ends. Apart from the
 * last test, which needs no engine, each one runs frames through Step on a clock that moves by a
 * fixed amount, so counts and times can be compared exactly. The thread lag test also switches to
 * real time and must put the fixed step back before it ends.
 */
#include "EngineTestTypes.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "LaunchEngineLoop.h"
#include "Tickable.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "RenderingThread.h"

#include <gtest/gtest.h>

// The tests do not reset these counters, so the exact counts of 1 below need both to be 0 when the
// first test starts.
int32 UCountingEngineSubsystem::Initialized = 0;
int32 UCountingEngineSubsystem::Deinitialized = 0;

TEST(EngineLoop, BootsMakesSubsystemsAndShutsDown)
{
	{
		FScopedTestEngine Engine;
		ASSERT_NE(GEngine, nullptr);
		EXPECT_NE(GEngine->GetEngineSubsystem<UCountingEngineSubsystem>(), nullptr);
		EXPECT_EQ(GEngine->GetEngineSubsystem<UDecliningEngineSubsystem>(), nullptr);
		EXPECT_EQ(UCountingEngineSubsystem::Initialized, 1);
		Engine.Step(3);
		EXPECT_EQ(UCountingEngineSubsystem::Deinitialized, 0);
	}
	EXPECT_EQ(GEngine, nullptr);
	EXPECT_EQ(UCountingEngineSubsystem::Deinitialized, 1);
	EXPECT_TRUE(IsEngineExitRequested());
}

TEST(EngineLoop, FixedStepsDriveGameTimeAndTheClock)
{
	// Half a second is exact in binary, so four steps add up to 2.0 without rounding error.
	FScopedTestEngine Engine(TEXT(""), 0.5);
	UWorld* World = GEngine->GetGameWorld();
	ASSERT_NE(World, nullptr);
	const double ClockBefore = FPlatformTime::Seconds();
	Engine.Step(4);
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 2.0);
	EXPECT_FLOAT_EQ(World->GetDeltaSeconds(), 0.5f);
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds() - ClockBefore, 2.0);
}

TEST(EngineLoop, TheGameThreadRunsAtMostOneFrameAheadOfTheRenderThreadInRealTime)
{
	FScopedTestEngine Engine;
	ASSERT_TRUE(GIsThreadedRendering.load());
	// On the driven clock every step waits for its own frame end.
	const int32 Before = GetRenderCommandRunCount(TEXT("EndOfFrame"));
	Engine.Step();
	EXPECT_EQ(GetRenderCommandRunCount(TEXT("EndOfFrame")), Before + 1);

	GEngineLoop.SetFixedDeltaTime(0, false);
	ASSERT_TRUE(GEngineLoop.AllowsOneFrameThreadLag());
	FEvent* Gate = FPlatformProcess::GetSynchEventFromPool(true);
	ENQUEUE_RENDER_COMMAND(HeldFrame)([Gate](FRHICommandListImmediate&) { Gate->Wait(); });
	// The render thread is held inside this frame, yet the game thread finishes its tick.
	GEngineLoop.Tick();
	EXPECT_EQ(GetRenderCommandRunCount(TEXT("EndOfFrame")), Before + 1);
	// The gate opens only after the first real-time Tick has returned: were that tick to wait for
	// its own frame end, the test would hang before this line.
	Gate->Trigger();
	// The next tick does not begin another frame before the held one has ended.
	GEngineLoop.Tick();
	// At least, because the render thread may already have ended the second frame too.
	EXPECT_GE(GetRenderCommandRunCount(TEXT("EndOfFrame")), Before + 2);
	// The flush makes sure that the held command no longer uses the event when it goes back to the
	// pool.
	FlushRenderingCommands();
	FPlatformProcess::ReturnSynchEventToPool(Gate);
	GEngineLoop.SetFixedDeltaTime(1.0 / 60.0, true);
}

TEST(TimerManager, NextTickTimersNeverRunInTheTickThatSetThem)
{
	FScopedTestEngine Engine;
	FTimerManager& Timers = GEngine->GetGameWorld()->GetTimerManager();
	int32 Ran = 0;
	int32 Chained = 0;
	Timers.SetTimerForNextTick([&] {
		++Ran;
		// Set during a tick: waits for the next one.
		Timers.SetTimerForNextTick([&] { ++Chained; });
	});
	EXPECT_EQ(Ran, 0);
	Engine.Step();
	EXPECT_EQ(Ran, 1);
	EXPECT_EQ(Chained, 0);
	Engine.Step();
	EXPECT_EQ(Chained, 1);

	FTimerHandle Looping;
	int32 Loops = 0;
	Timers.SetTimer(Looping, [&] { ++Loops; }, 0.05f, true);
	Engine.Step(6); // 0.1 s at 60 frames per second
	EXPECT_EQ(Loops, 2);
	Timers.ClearTimer(Looping);
	// Another 0.1 s would bring the count to 4 if the cleared timer still ran.
	Engine.Step(6);
	EXPECT_EQ(Loops, 2);
}

TEST(TimerManager, DelegatesBoundToGoneObjectsAreSkipped)
{
	FScopedTestEngine Engine;
	FTimerManager& Timers = GEngine->GetGameWorld()->GetTimerManager();
	UWorld* Other = UWorld::CreateWorld(EWorldType::Game);
	int32 Ran = 0;
	Timers.SetTimerForNextTick(FTimerDelegate::CreateWeakLambda(Other, [&] { ++Ran; }));
	Other->DestroyWorld();
	Engine.Step();
	EXPECT_EQ(Ran, 0);
}

namespace
{
struct FCountingTickable : FTickableGameObject
{
	int32 Ticks = 0;
	bool bWantsTick = true;
	void Tick(float) override { ++Ticks; }
	bool IsTickable() const override { return bWantsTick; }
	TStatId GetStatId() const override { return TStatId(); }
};
} // namespace

TEST(TickableGameObject, TickedOncePerFrameWhileTickable)
{
	FScopedTestEngine Engine;
	// Nothing here registers the object: its base class does so. Declared after the engine, it is
	// destroyed before the engine shuts down.
	FCountingTickable Tickable;
	Engine.Step(2);
	Tickable.bWantsTick = false;
	Engine.Step(2);
	EXPECT_EQ(Tickable.Ticks, 2);
}

TEST(EngineLoop, ProjectModulesAreTheDescriptorsModulesNotItsPlugins)
{
	// The whole list is compared, so a module added to the project's descriptor must be added
	// here.
	EXPECT_EQ(GEngineLoop.GetProjectModuleNames(), TArray<FString>{TEXT("Zorvacast5_6C")});
}
