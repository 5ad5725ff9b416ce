/*
 * Takes actors through a game world, from spawning to garbage collection, and checks refused
 * spawns. Each test makes and destroys its own world. The first is one sequence, so an added tick
 * or move shifts the values expected after it.
 */
#include "ActorTestTypes.h"
#include "Engine/World.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

TEST(Actors, SpawnPlaceTickAndDestroyWithTheWorld)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	ACountingTestActor* Actor = World->SpawnActor<ACountingTestActor>(FVector(0, 100, 0), FRotator(0, 90, 0));
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetWorld(), World);
	EXPECT_EQ(World->GetActors().Num(), 1);
	EXPECT_TRUE(Actor->Root->IsRegistered());
	EXPECT_EQ(Actor->Root->GetAttachChildren().Num(), 1);
	// The child's offset turns with the root: 90 degrees of yaw takes X to Y.
	EXPECT_TRUE(Actor->Counter->GetComponentLocation().Equals(FVector(0, 110, 0), 1e-9));
	Actor->SetActorLocation(FVector(5, 5, 5));
	EXPECT_TRUE(Actor->Counter->GetComponentLocation().Equals(FVector(5, 15, 5), 1e-9));
	Actor->Counter->SetWorldLocation(FVector(0, 0, 0));
	// Relative to the root at (5, 5, 5) the target is (-5, -5, -5); undoing the 90 degrees of yaw
	// gives (-5, 5, -5).
	EXPECT_TRUE(Actor->Counter->GetRelativeLocation().Equals(FVector(-5, 5, -5), 1e-9));

	// Nothing ticks before play; after it actors and components tick each frame, not while paused.
	World->Tick(0.1f);
	EXPECT_EQ(Actor->Ticks, 0);
	World->BeginPlay();
	EXPECT_TRUE(Actor->HasActorBegunPlay());
	EXPECT_EQ(Actor->Counter->BeganPlay, 1);
	World->Tick(0.1f);
	World->Tick(0.1f);
	EXPECT_EQ(Actor->Ticks, 2);
	EXPECT_EQ(Actor->Counter->Ticks, 2);
	World->SetPaused(true);
	World->Tick(0.1f);
	EXPECT_EQ(Actor->Ticks, 2);
	World->SetPaused(false);
	Actor->SetActorTickEnabled(false);
	World->Tick(0.1f);
	EXPECT_EQ(Actor->Ticks, 2);
	// Two ticks before the pause plus this one: switching off the actor's tick leaves its
	// component ticking.
	EXPECT_EQ(Actor->Counter->Ticks, 3);

	// Keeps nothing alive itself, so surviving the collection shows that the component is still
	// referenced.
	TWeakObjectPtr<UCountingTestComponent> Counter(Actor->Counter);
	CollectGarbage();
	EXPECT_TRUE(Counter.IsValid());
	EXPECT_TRUE(Actor->Destroy());
	// A destroyed actor stays readable until the next collection; Actor must not be used after
	// that.
	EXPECT_EQ(Actor->Counter->EndedPlay, 1);
	EXPECT_EQ(World->GetActors().Num(), 0);
	EXPECT_FALSE(Actor->Destroy());
	CollectGarbage();
	EXPECT_FALSE(Counter.IsValid());
	World->DestroyWorld();
	CollectGarbage();
}

TEST(Actors, SpawnRefusesWhatIsNoActorAndTakenNames)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	EXPECT_EQ(World->SpawnActor(USceneComponent::StaticClass(), nullptr, nullptr), nullptr);
	EXPECT_EQ(World->SpawnActor(nullptr, nullptr, nullptr), nullptr);
	FActorSpawnParameters Parameters;
	Parameters.Name = FName(TEXT("Only"));
	EXPECT_NE(World->SpawnActor<ACountingTestActor>(Parameters), nullptr);
	// The first actor still holds the name, so the same parameters now give null.
	EXPECT_EQ(World->SpawnActor<ACountingTestActor>(Parameters), nullptr);
	World->DestroyWorld();
	CollectGarbage();
}
