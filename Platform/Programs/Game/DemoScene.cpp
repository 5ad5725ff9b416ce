/*
 * Fills a world with a floor, three moving shapes, lights and cameras, then animates the shapes.
 * The constructor spawns everything through small helpers that give each actor a fixed name, by
 * which it can be found in the level. It also stores the shapes in Movers, in an order that Tick
 * relies on. Tick computes each position from the time it is given and keeps no state between
 * frames, so the frame rate does not change the paths.
 */
#include "DemoScene.h"
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "CineCameraActor.h"
#include "Components/PointLightComponent.h"
#include "Components/SkyLightComponent.h"
#include "Components/LightComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/DirectionalLight.h"
#include "Engine/PointLight.h"
#include "Engine/SkyLight.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Materials/Material.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

namespace
{
UMaterial* MakeMaterial(const TCHAR* Name, FLinearColor Base, float Metallic, float Roughness)
{
	UMaterial* M = NewObject<UMaterial>(GetTransientPackage(), UMaterial::StaticClass(), FName(Name));
	// The root set keeps the material from being collected, whether or not a mesh refers to it.
	M->AddToRoot();
	M->DefaultBaseColor = Base;
	M->DefaultMetallic = Metallic;
	M->DefaultRoughness = Roughness;
	FString Error;
	M->CompileExpressions(Error);
	return M;
}

template <typename T>
T* Spawn(UWorld* World, const TCHAR* Name, FVector Location, FRotator Rotation = FRotator::ZeroRotator())
{
	FActorSpawnParameters Params;
	Params.Name = FName(Name);
	return World->SpawnActor<T>(Location, Rotation, Params);
}

AStaticMeshActor* SpawnMesh(UWorld* World, const TCHAR* Name, UStaticMesh::EBasicShape Shape, FVector Location, FVector Scale, UMaterial* Material)
{
	AStaticMeshActor* Actor = Spawn<AStaticMeshActor>(World, Name, Location);
	Actor->SetActorScale3D(Scale);
	Actor->GetStaticMeshComponent()->SetStaticMesh(UStaticMesh::GetBasicShape(Shape));
	Actor->GetStaticMeshComponent()->SetMaterial(0, Material);
	return Actor;
}

// Looks from Location at Target.
FRotator LookAt(FVector Location, FVector Target)
{
	// Unit length keeps D.Z between -1 and 1, the range asin accepts. Pitch comes from the height
	// and yaw from the ground direction: from (-700, 0, 180) to (0, 0, 50) the pitch is about
	// -10.5 degrees and the yaw 0. Equal points give a zero vector and so a zero rotation.
	const FVector D = (Target - Location).GetSafeNormal();
	return FRotator(std::asin(D.Z) * 180.0 / 3.14159265358979, std::atan2(D.Y, D.X) * 180.0 / 3.14159265358979, 0);
}
} // namespace

FDemoScene::FDemoScene(UWorld* InWorld) : World(InWorld)
{
	SpawnMesh(World, TEXT("Floor"), UStaticMesh::EBasicShape::Plane, FVector(0, 0, 0), FVector(30, 30, 1), MakeMaterial(TEXT("M_Floor"), FLinearColor(0.35f, 0.35f, 0.32f), 0, 0.8f));
	// Unreal's basic shapes are 100 units high and centred, so a shape rests on the floor when Z
	// is 50 times its vertical scale: 50 here, 60 for the sphere at 1.2 and 75 for the cylinder at
	// 1.5.
	AStaticMeshActor* Red = SpawnMesh(World, TEXT("RedCube"), UStaticMesh::EBasicShape::Cube, FVector(0, -250, 50), FVector(1, 1, 1), MakeMaterial(TEXT("M_Red"), FLinearColor(0.8f, 0.05f, 0.05f), 0, 0.4f));
	AStaticMeshActor* Gold = SpawnMesh(World, TEXT("GoldSphere"), UStaticMesh::EBasicShape::Sphere, FVector(0, 0, 60), FVector(1.2, 1.2, 1.2), MakeMaterial(TEXT("M_Gold"), FLinearColor(1.0f, 0.75f, 0.3f), 1, 0.25f));
	AStaticMeshActor* Blue = SpawnMesh(World, TEXT("BlueCylinder"), UStaticMesh::EBasicShape::Cylinder, FVector(0, 250, 75), FVector(1, 1, 1.5), MakeMaterial(TEXT("M_Blue"), FLinearColor(0.05f, 0.2f, 0.8f), 0, 0.6f));
	// The stencil value is written only in the custom depth pass, so both settings are needed. The
	// values 1 and 2 keep the cube and the sphere apart.
	Red->GetStaticMeshComponent()->SetRenderCustomDepth(true);
	Red->GetStaticMeshComponent()->SetCustomDepthStencilValue(1);
	Gold->GetStaticMeshComponent()->SetRenderCustomDepth(true);
	Gold->GetStaticMeshComponent()->SetCustomDepthStencilValue(2);
	// Tick addresses these by index, so a new order here would swap their paths.
	Movers = {Red, Gold, Blue};

	// A warm sun, a lamp that brightens the middle, and a blue sky over a ground that throws some of the sun back.
	ADirectionalLight* Sun = Spawn<ADirectionalLight>(World, TEXT("Sun"), FVector(0, 0, 1000), FRotator(-50, 30, 0));
	Sun->GetLightComponent()->SetLightColor(FLinearColor(1.0f, 0.95f, 0.85f));
	APointLight* Lamp = Spawn<APointLight>(World, TEXT("Lamp"), FVector(-200, 0, 300));
	Lamp->PointLightComponent->SetAttenuationRadius(1500);
	Lamp->PointLightComponent->SetIntensity(20.0f);
	ASkyLight* Sky = Spawn<ASkyLight>(World, TEXT("Sky"), FVector(0, 0, 500));
	USkyLightComponent* SkyLight = Sky->GetLightComponent();
	SkyLight->LowerHemisphereColor = FLinearColor(0.35f, 0.33f, 0.3f);
	SkyLight->SetLightColor(FLinearColor(0.5f, 0.65f, 1.0f));
	SkyLight->SetIntensity(2.0f);

	const FVector Centre(0, 0, 50);
	struct FCam { const TCHAR* Name; FVector Location; };
	for (const FCam& C : {FCam{TEXT("PlayerCamera"), FVector(-700, 0, 180)}, FCam{TEXT("Camera_Left"), FVector(-300, -700, 250)},
			 FCam{TEXT("Camera_Right"), FVector(-300, 700, 250)}, FCam{TEXT("Camera_Top"), FVector(-10, 0, 900)}})
	{
		// Camera_Top stands 10 units off the centre line, so it looks down at about -89.3 degrees
		// with a yaw of 0.
		Spawn<ACameraActor>(World, C.Name, C.Location, LookAt(C.Location, Centre));
	}
	const FVector CineLocation(-500, -400, 120);
	Spawn<ACineCameraActor>(World, TEXT("CineCamera"), CineLocation, LookAt(CineLocation, Centre));
}

void FDemoScene::Tick(double Time)
{
	if (Movers.Num() < 3) return;
	// X swings 200 to either side, and a full turn takes 9 units of Time. Y stays fixed for all
	// three shapes, which keeps their paths apart.
	Movers[0]->SetActorLocationAndRotation(FVector(std::sin(Time) * 200.0, -250, 50), FRotator(0, Time * 40.0, 0));
	// The absolute value turns the sine into a bounce between Z 60, resting on the floor, and Z
	// 180.
	Movers[1]->SetActorLocation(FVector(0, 0, 60 + std::fabs(std::sin(Time * 2.0)) * 120.0));
	// At Time 0 the cosine is 1, so the cylinder starts at X 200 and not at X 0, where it was
	// spawned.
	Movers[2]->SetActorLocation(FVector(std::cos(Time * 0.7) * 200.0, 250, 75));
}
