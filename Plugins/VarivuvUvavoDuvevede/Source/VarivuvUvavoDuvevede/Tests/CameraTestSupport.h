// The camera tests' scene: boxes of known materials in the engine's game world, cameras placed in it, and access to
// what a camera source builds each tick.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "CameraFrameSource.h"
#include "CineCameraActor.h"
#include "CineCameraComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/DirectionalLight.h"
#include "Engine/Engine.h"
#include "Engine/SkyLight.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "FrameCaptureTestSupport.h"
#include "Materials/Material.h"
#include "PrivateAccess.h"
#include "RenderingThread.h"
#include "SceneView.h"
#include "TextureResource.h"

#include <gtest/gtest.h>

ZORVA_PRIVATE_MEMBER(FCameraSourceBuildFamily, FCameraFrameSource, BuildViewFamily,
	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe>(const FGameTime&));
ZORVA_PRIVATE_MEMBER(FCameraSourceBuildView, FCameraFrameSource, BuildSceneView, FSceneView*(FSceneViewFamily&, FIntPoint));
ZORVA_PRIVATE_MEMBER(FCameraSourceWorld, FCameraFrameSource, World, TWeakObjectPtr<UWorld>);
ZORVA_PRIVATE_MEMBER(FCameraSourceWidth, FCameraFrameSource, Width, int32);
ZORVA_PRIVATE_MEMBER(FCameraSourceHeight, FCameraFrameSource, Height, int32);
ZORVA_PRIVATE_MEMBER(FCameraSourceRenderTarget, FCameraFrameSource, RenderTarget, std::atomic<UTextureRenderTarget2D*>);
ZORVA_PRIVATE_MEMBER(FCameraSourceMaterial, FCameraFrameSource, CustomPostProcessMaterial, TWeakObjectPtr<UMaterialInterface>);
ZORVA_PRIVATE_MEMBER(FCameraSourceShowOnly, FCameraFrameSource, ShowOnlyActors, TArray<TWeakObjectPtr<AActor>>);
ZORVA_PRIVATE_MEMBER(FCameraSourceHidden, FCameraFrameSource, HiddenActors, TArray<TWeakObjectPtr<AActor>>);
ZORVA_PRIVATE_MEMBER(FCameraSourceApplyShowFlags, FCameraFrameSource, ApplyChannelShowFlags, void(FEngineShowFlags&) const);

// A camera source's own steps, reached from the tests only.
class FCameraFrameSourceTestAccess
{
public:
	static TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> BuildFamily(FCameraFrameSource& Source)
	{
		return (Source.*Member(FCameraSourceBuildFamily()))((Source.*Member(FCameraSourceWorld()))->GetTime());
	}
	static FSceneView* BuildView(FCameraFrameSource& Source, FSceneViewFamily& Family)
	{
		const FIntPoint Size(Source.*Member(FCameraSourceWidth()), Source.*Member(FCameraSourceHeight()));
		return (Source.*Member(FCameraSourceBuildView()))(Family, Size);
	}
	static bool HoldsRenderTarget(const FCameraFrameSource& Source) { return (Source.*Member(FCameraSourceRenderTarget())).load() != nullptr; }
	static UMaterialInterface* Material(const FCameraFrameSource& Source) { return (Source.*Member(FCameraSourceMaterial())).Get(); }
	static TArray<AActor*> ShowOnly(const FCameraFrameSource& Source) { return Resolve(Source.*Member(FCameraSourceShowOnly())); }
	static TArray<AActor*> Hidden(const FCameraFrameSource& Source) { return Resolve(Source.*Member(FCameraSourceHidden())); }
	// The channel's show flags applied to flags of the test's choosing.
	static void ApplyShowFlags(const FCameraFrameSource& Source, FEngineShowFlags& Flags) { (Source.*Member(FCameraSourceApplyShowFlags()))(Flags); }

private:
	static TArray<AActor*> Resolve(const TArray<TWeakObjectPtr<AActor>>& List)
	{
		TArray<AActor*> Actors;
		for (const TWeakObjectPtr<AActor>& Actor : List) Actors.Add(Actor.Get());
		return Actors;
	}
};

// A source never fills a frame on the CPU side: the grabber reads every picture back from its texture. The record
// stays as it was given.
inline void ExpectOnlyReadBackFrames(IRuntimeFrameSource& Source)
{
	FCapturedFrameDataExt Frame;
	Frame.Timestamp = 1234;
	Frame.BufferSize = FIntPoint(3, 2);
	EXPECT_FALSE(Source.ReadCPUFrame(Frame));
	EXPECT_EQ(Frame.Timestamp, 1234);
	EXPECT_EQ(Frame.BufferSize, FIntPoint(3, 2));
	EXPECT_TRUE(Frame.ColorBuffer.IsEmpty());
}

// Places things in a world: boxes with a surface material of their own, and cameras.
struct FCameraTestScene
{
	explicit FCameraTestScene(UWorld* InWorld) : World(InWorld) {}

	// A surface material with constant inputs.
	UMaterial* MakeSurface(const FLinearColor& BaseColor, float Metallic = 0.f, float Roughness = 0.5f, float Specular = 0.5f, bool bUnlit = false)
	{
		UMaterial* Material = NewObject<UMaterial>();
		Material->MaterialDomain = MD_Surface;
		Material->bUnlit = bUnlit;
		Material->BaseColorExpression = FString::Printf(TEXT("float3(%f, %f, %f)"), BaseColor.R, BaseColor.G, BaseColor.B);
		Material->MetallicExpression = FString::Printf(TEXT("%f"), Metallic);
		Material->RoughnessExpression = FString::Printf(TEXT("%f"), Roughness);
		Material->SpecularExpression = FString::Printf(TEXT("%f"), Specular);
		if (bUnlit) Material->EmissiveColorExpression = Material->BaseColorExpression;
		FString Error;
		EXPECT_TRUE(Material->CompileExpressions(Error)) << Error.ToUtf8();
		Material->AddToRoot();
		Materials.Add(Material);
		return Material;
	}

	// A box of Size (world units) centred at Location; a stencil value above 0 marks it for custom depth.
	AStaticMeshActor* AddBox(const FVector& Location, const FVector& Size, UMaterialInterface* Material, int32 Stencil = 0)
	{
		AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, FRotator());
		UStaticMeshComponent* Mesh = Actor->GetStaticMeshComponent();
		Mesh->SetStaticMesh(UStaticMesh::GetBasicShape(UStaticMesh::EBasicShape::Cube));
		Actor->SetActorScale3D(Size / 100.0);
		if (Material) Mesh->SetMaterial(0, Material);
		if (Stencil > 0)
		{
			Mesh->SetRenderCustomDepth(true);
			Mesh->SetCustomDepthStencilValue(Stencil);
		}
		return Actor;
	}

	// A sun from behind the camera's left shoulder and a sky.
	void AddLights()
	{
		World->SpawnActor<ADirectionalLight>(FVector(0, 0, 1000), FRotator(-40, 20, 0));
		World->SpawnActor<ASkyLight>(FVector(0, 0, 500), FRotator());
	}

	UCameraComponent* AddCamera(const FVector& Location, const FRotator& Rotation = FRotator(), float FieldOfView = 90.f)
	{
		ACameraActor* Actor = World->SpawnActor<ACameraActor>(Location, Rotation);
		UCameraComponent* Camera = Actor->GetCameraComponent();
		Camera->SetFieldOfView(FieldOfView);
		return Camera;
	}

	UCineCameraComponent* AddCineCamera(const FVector& Location, const FRotator& Rotation = FRotator())
	{
		ACineCameraActor* Actor = World->SpawnActor<ACineCameraActor>(Location, Rotation);
		return Actor->GetCineCameraComponent();
	}

	~FCameraTestScene()
	{
		for (UMaterial* Material : Materials) Material->RemoveFromRoot();
	}

	UWorld* World;
	TArray<UMaterial*> Materials;
};

// Between frames: the texels of a render target's current texture as half-float RGBA read into linear colours.
inline TArray<FLinearColor> ReadRenderTarget(UTextureRenderTarget2D* Target)
{
	FlushRenderingCommands();
	TArray<FLinearColor> Texels;
	FTextureRenderTargetResource* Resource = Target ? Target->GetRenderTargetResource() : nullptr;
	FRHITexture* Texture = Resource ? Resource->GetRenderTargetTexture().GetReference() : nullptr;
	if (!Texture) return Texels;
	const FIntPoint Size = Texture->GetSizeXY();
	const int32 Bytes = GetPixelFormatBytes(Texture->GetFormat());
	Texels.SetNum(Size.X * Size.Y);
	for (int32 I = 0; I < Texels.Num(); ++I) Texels[I] = ReadTexel(Texture->GetFormat(), Texture->GetData() + int64(I) * Bytes);
	return Texels;
}

inline FLinearColor TexelAt(const TArray<FLinearColor>& Texels, int32 Width, int32 X, int32 Y) { return Texels[Y * Width + X]; }

// A fresh simulated device and the game world, with a scene to place things in.
class FCameraSceneTest : public testing::Test
{
protected:
	void SetUp() override
	{
		FRHICPUDevice::ResetSimulation();
		World = GEngine->GetGameWorld();
		ASSERT_NE(World, nullptr);
		Scene = MakeUnique<FCameraTestScene>(World);
	}

	// A source's picture as the render thread sees it.
	static TRefCountPtr<FRHITexture> FrameTextureOf(IRuntimeFrameSource& Source)
	{
		TRefCountPtr<FRHITexture> Texture;
		ENQUEUE_RENDER_COMMAND(ReadFrameTexture)([&](FRHICommandListImmediate&) { Texture = Source.GetFrameTexture(); });
		FlushRenderingCommands();
		return Texture;
	}

	FScopedTestEngine Engine;
	UWorld* World = nullptr;
	TUniquePtr<FCameraTestScene> Scene;
};
