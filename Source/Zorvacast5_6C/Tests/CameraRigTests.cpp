/*
 * Spawns the camera rig actor into a throwaway game world and checks its four-level chain of scene
 * components, from whose last level the cine camera and the camera actor's former root hang. The
 * fixture tests read the attachment tree, turn or move single levels and compare the camera's
 * world position with the expected one, and count ticks with subclasses made for it. The last test
 * stands outside the fixture: it builds its own world and reaches the same components through the
 * class's reflected properties. A world is destroyed before garbage is collected, so that the
 * collection can take its actors too.
 */
#include "RigTestActors.h"
#include "ZorCineCameraActor.h"
#include "CineCameraComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// A playing world of its own, ended and collected with the test.
class CameraRig : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, FName(TEXT("RigTestWorld")));
		// Play begins before a test spawns anything, so the actors enter a world that is already
		// playing.
		World->BeginPlay();
	}
	void TearDown() override
	{
		World->DestroyWorld();
		CollectGarbage();
	}
	UWorld* World = nullptr;
};

TArray<USceneComponent*> Children(const USceneComponent* Component)
{
	// False asks for direct children only. A list of one entry therefore proves that a level has
	// no side branch.
	TArray<USceneComponent*> Result;
	Component->GetChildrenComponents(false, Result);
	return Result;
}

void ExpectIdentityRelative(const USceneComponent* Component)
{
	// Compared without a tolerance: these are untouched defaults, not results of arithmetic.
	EXPECT_EQ(Component->GetRelativeLocation(), FVector(0, 0, 0));
	EXPECT_EQ(Component->GetRelativeRotation(), FRotator(0, 0, 0));
	EXPECT_EQ(Component->GetRelativeScale3D(), FVector(1, 1, 1));
}
} // namespace

TEST_F(CameraRig, CameraHangsBelowTheFourLevelChain)
{
	AZorCineCameraActor* Rig = World->SpawnActor<AZorCineCameraActor>();
	ASSERT_NE(Rig, nullptr);
	// Both arrays run from the outermost level to the innermost and are paired by index, so they
	// must keep the same order.
	const TCHAR* Names[] = {TEXT("RigRoot"), TEXT("OrbitPivot"), TEXT("MoveOffset"), TEXT("ShakeOffset")};
	USceneComponent* Levels[] = {Rig->RigRoot, Rig->OrbitPivot, Rig->MoveOffset, Rig->ShakeOffset};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		ASSERT_NE(Levels[Index], nullptr);
		// The exact class is compared, so a subclass of the scene component would fail here.
		EXPECT_EQ(Levels[Index]->GetClass(), USceneComponent::StaticClass());
		EXPECT_EQ(Levels[Index]->GetName(), FString(Names[Index]));
		EXPECT_EQ(Levels[Index]->GetOwner(), Rig);
		EXPECT_FALSE(Levels[Index]->HasAnyFlags(RF_Transient));
		ExpectIdentityRelative(Levels[Index]);
	}

	EXPECT_EQ(Rig->GetRootComponent(), Rig->RigRoot);
	EXPECT_EQ(Rig->RigRoot->GetAttachParent(), nullptr);
	EXPECT_EQ(Children(Rig->RigRoot), TArray<USceneComponent*>{Rig->OrbitPivot});
	EXPECT_EQ(Children(Rig->OrbitPivot), TArray<USceneComponent*>{Rig->MoveOffset});
	EXPECT_EQ(Children(Rig->MoveOffset), TArray<USceneComponent*>{Rig->ShakeOffset});

	// Below the shake level: the camera actor's former root and the cine camera, each directly.
	UCineCameraComponent* Camera = Rig->GetCineCameraComponent();
	ASSERT_NE(Camera, nullptr);
	EXPECT_EQ(Camera, Rig->GetCameraComponent());
	EXPECT_EQ(Camera->GetName(), FString(TEXT("CameraComponent")));
	TArray<USceneComponent*> SceneComponents;
	Rig->GetComponents(SceneComponents);
	// The four levels, the former root and the camera make six; one more component would mean a
	// stray.
	ASSERT_EQ(SceneComponents.Num(), 6);
	USceneComponent* FormerRoot = nullptr;
	for (USceneComponent* Component : SceneComponents)
	{
		if (Component->GetName() == TEXT("SceneComponent")) FormerRoot = Component;
	}
	ASSERT_NE(FormerRoot, nullptr);
	EXPECT_EQ(Camera->GetAttachParent(), Rig->ShakeOffset);
	EXPECT_EQ(FormerRoot->GetAttachParent(), Rig->ShakeOffset);
	// Array equality also checks the order, former root first. The extra parentheses keep the
	// macro from splitting its argument at the comma.
	EXPECT_EQ(Children(Rig->ShakeOffset), (TArray<USceneComponent*>{FormerRoot, Camera}));
	EXPECT_EQ(Children(FormerRoot).Num(), 0);
	EXPECT_EQ(Children(Camera).Num(), 0);
}

TEST_F(CameraRig, OrbitingSwingsTheCameraOnACircleAboutTheRigAndMovingTheRootCarriesIt)
{
	AZorCineCameraActor* Rig = World->SpawnActor<AZorCineCameraActor>(FVector(100, 50, 20), FRotator(0, 0, 0));
	ASSERT_NE(Rig, nullptr);
	UCineCameraComponent* Camera = Rig->GetCineCameraComponent();
	EXPECT_TRUE(Camera->GetComponentLocation().Equals(FVector(100, 50, 20)));

	// 300 units back along X from the rig at X = 100 puts the camera at X = -200.
	Rig->MoveOffset->SetRelativeLocation(FVector(-300, 0, 0));
	EXPECT_TRUE(Camera->GetComponentLocation().Equals(FVector(-200, 50, 20), 1e-6));
	// At yaw 90 the cosine is 0 and the sine 1, so the offset (-300, 0, 0) turns into (0, -300,
	// 0): same radius, same height.
	for (const double Yaw : {45.0, 90.0, 180.0, 270.0})
	{
		SCOPED_TRACE(Yaw);
		Rig->OrbitPivot->SetRelativeRotation(FRotator(0, Yaw, 0));
		const FVector Offset = Camera->GetComponentLocation() - Rig->RigRoot->GetComponentLocation();
		EXPECT_NEAR(Offset.Size(), 300.0, 1e-6);
		EXPECT_NEAR(Offset.Z, 0.0, 1e-6);
		const double Radians = FMath::DegreesToRadians(Yaw);
		EXPECT_TRUE(Offset.Equals(FVector(-300 * FMath::Cos(Radians), -300 * FMath::Sin(Radians), 0), 1e-6)) << Offset.ToString().ToUtf8();
		// The pivot's yaw is read back through its quaternion so that both sides use the same
		// range: 270 degrees comes back as -90.
		EXPECT_NEAR(Camera->GetComponentRotation().Yaw, FRotator(Rig->OrbitPivot->GetComponentQuat()).Yaw, 1e-6);
	}
	// Shake and move levels stay where they were relative to their parents.
	EXPECT_EQ(Rig->ShakeOffset->GetRelativeLocation(), FVector(0, 0, 0));

	const FVector Before = Camera->GetComponentLocation();
	// RigRoot has no attach parent, so its relative location is a world location. Only Z changes,
	// from 20 to 520, which gives the 500 below.
	Rig->RigRoot->SetRelativeLocation(FVector(100, 50, 520));
	EXPECT_TRUE((Camera->GetComponentLocation() - Before).Equals(FVector(0, 0, 500), 1e-6));
	EXPECT_TRUE(Rig->GetActorLocation().Equals(FVector(100, 50, 520)));
}

TEST_F(CameraRig, NeverTicksThoughACineCameraDoes)
{
	ATickCountingRig* Rig = World->SpawnActor<ATickCountingRig>();
	// The control: its three ticks show that the world does tick cine cameras, so a count of 0 on
	// the rig means something.
	ATickCountingCineCamera* Plain = World->SpawnActor<ATickCountingCineCamera>();
	ASSERT_NE(Rig, nullptr);
	ASSERT_NE(Plain, nullptr);
	for (int32 Frame = 0; Frame < 3; ++Frame) World->Tick(1.0f / 60.0f);
	EXPECT_EQ(Plain->Ticks, 3);
	EXPECT_EQ(Rig->Ticks, 0);
	EXPECT_FALSE(Rig->PrimaryActorTick.bCanEverTick);
	EXPECT_FALSE(Rig->IsActorTickEnabled());
	// Enabling the tick afterwards must not help, because an actor that can never tick has no tick
	// to enable.
	Rig->SetActorTickEnabled(true);
	World->Tick(1.0f / 60.0f);
	EXPECT_EQ(Rig->Ticks, 0);
	EXPECT_FALSE(GetDefault<AZorCineCameraActor>()->PrimaryActorTick.bCanEverTick);
}

TEST(CameraRigReflection, FourComponentPropertiesReachedByName)
{
	UClass* Class = AZorCineCameraActor::StaticClass();
	EXPECT_EQ(Class->GetName(), FString(TEXT("ZorCineCameraActor")));
	EXPECT_EQ(Class->GetOutermost()->GetName(), FString(TEXT("/Script/Zorvacast5_6C")));
	EXPECT_EQ(Class->GetSuperClass(), ACineCameraActor::StaticClass());
	EXPECT_TRUE(Class->IsChildOf(AActor::StaticClass()));
	EXPECT_EQ(Class->GetOwnFunctions().Num(), 0);

	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	AZorCineCameraActor* Rig = World->SpawnActor<AZorCineCameraActor>();
	const TCHAR* Names[] = {TEXT("RigRoot"), TEXT("OrbitPivot"), TEXT("MoveOffset"), TEXT("ShakeOffset")};
	const TArray<FProperty*>& Properties = Class->GetOwnProperties();
	// Properties come in declaration order, which the index pairing with Names relies on.
	ASSERT_EQ(Properties.Num(), 4);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		SCOPED_TRACE(FString(Names[Index]).ToUtf8());
		EXPECT_EQ(Properties[Index]->GetName(), FString(Names[Index]));
		EXPECT_EQ(Properties[Index]->GetCPPType(), FString(TEXT("TObjectPtr<USceneComponent>")));
		EXPECT_TRUE(Properties[Index]->HasAllPropertyFlags(CPF_Edit | CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_NativeAccessSpecifierPublic));
		FObjectProperty* Reference = CastField<FObjectProperty>(Class->FindPropertyByName(Names[Index]));
		ASSERT_NE(Reference, nullptr);
		EXPECT_EQ(Reference->GetPropertyClass(), USceneComponent::StaticClass());
		// Reads the member's value out of this one actor through the property's offset, without
		// naming the member in C++.
		UObject* Value = Reference->GetObjectPropertyValue(Reference->ContainerPtrToValuePtr(Rig));
		ASSERT_NE(Value, nullptr);
		EXPECT_EQ(Value->GetName(), FString(Names[Index]));
		EXPECT_EQ(Value->GetOuter(), Rig);
	}
	// The components live as long as the actor: held through these properties and the world.
	CollectGarbage();
	EXPECT_TRUE(IsValid(Rig->ShakeOffset));
	World->DestroyWorld();
	CollectGarbage();
}
