// Known pictures, checked by pixels: a box in front of a camera, depth order, buffers, custom stencil,
// visibility sets, a post-process material from content, anti-aliasing, the projection and extensions.
#include "CanvasItem.h"
#include "CanvasTypes.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/DirectionalLight.h"
#include "Engine/PointLight.h"
#include "Engine/SkyLight.h"
#include "Components/LightComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/SkyLightComponent.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "HAL/FileManager.h"
#include "LaunchEngineLoop.h"
#include "LegacyScreenPercentageDriver.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "PrimitiveSceneProxy.h"
#include "PostProcess/PostProcessMaterialInputs.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "SceneInterface.h"
#include "SceneRendererRecord.h"
#include "ScreenRendering.h"
#include "SceneView.h"
#include "RHIStaticStates.h"
#include "SceneViewExtension.h"
#include "TextureResource.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// Size of the targets and views in these tests. Half of it, 80 x 45, is still whole, so the
// half-resolution test can compare exact sizes.
constexpr int32 W = 160, H = 90;

// Holds the engine, a game world and the default target for one test, and turns an FRender
// description into pixels. Engine is declared first, so it is constructed before the world is
// created and destroyed after the other members.
struct FSceneFixture
{
	FScopedTestEngine Engine;
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	UTextureRenderTarget2D* Target = nullptr;
	FSceneViewStateReference State;

	FSceneFixture()
	{
		Target = NewObject<UTextureRenderTarget2D>();
		Target->AddToRoot();
		Target->ClearColor = FLinearColor(0, 0, 0, 0);
		Target->InitCustomFormat(W, H, PF_FloatRGBA, false);
	}
	~FSceneFixture()
	{
		// Queued commands may still use the targets, so they finish before the targets are
		// unrooted. The second flush drains anything that destroying the world enqueued, while the
		// engine still exists.
		FlushRenderingCommands();
		Target->RemoveFromRoot();
		for (UTextureRenderTarget2D* T : Extra) T->RemoveFromRoot();
		World->DestroyWorld();
		FlushRenderingCommands();
	}

	// The cube is 100 units wide at scale 1 and centred on Location, so a box at X = 500 has its
	// front face at depth 450. The pixel positions in the tests are worked out from this.
	AStaticMeshActor* AddBox(FVector Location, FVector Scale, UMaterialInterface* Material = nullptr)
	{
		FActorSpawnParameters Params;
		AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, FRotator::ZeroRotator(), Params);
		Actor->SetActorScale3D(Scale);
		Actor->GetStaticMeshComponent()->SetStaticMesh(UStaticMesh::GetBasicShape(UStaticMesh::EBasicShape::Cube));
		if (Material) Actor->GetStaticMeshComponent()->SetMaterial(0, Material);
		return Actor;
	}

	// A camera at the origin looking along +X, 90 degrees horizontally.
	struct FRender
	{
		// Unlit by default, so a test without lights sees the base colour of its surfaces
		// directly.
		EViewModeIndex ViewMode = VMI_Unlit;
		EAntiAliasingMethod AA = AAM_None;
		FName Buffer;
		TSet<FPrimitiveComponentId> Hidden;
		// Unset places no restriction; set but empty shows nothing.
		TOptional<TSet<FPrimitiveComponentId>> ShowOnly;
		UMaterialInterface* PostMaterial = nullptr;
		float PostWeight = 1.0f;
		bool bToneCurve = false;
		// Passes the fixture's State to the view, for temporal accumulation across calls; the test
		// has to allocate State beforehand.
		bool bUseState = false;
		// Rendered at this fraction of the view and upscaled (1: the family has no screen percentage).
		float ScreenPercentage = 1.0f;
		// Show flags switched off by name.
		TArray<const TCHAR*> FlagsOff;
		// Null: the fixture's half-float target.
		UTextureRenderTarget2D* Target = nullptr;
		TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> Extensions;
	};

	FMatrix Projection() const
	{
		// Clip w is the view depth, so x / w runs from -1 to 1 over 90 degrees, and y is scaled by
		// 160 / 90 for the aspect. A point 50 to the right at depth 450 lands at 0.111, pixel
		// 88.9. Clip z is the constant near distance, so depth is near / distance: 1 at the near
		// plane, falling towards 0 far away.
		return FMatrix(FPlane(1, 0, 0, 0), FPlane(0, double(W) / H, 0, 0), FPlane(0, 0, 0, 1), FPlane(0, 0, GNearClippingPlane, 0));
	}

	// Builds a family with a single view from R, submits it and returns the target's pixels row by
	// row. If OutView is given it receives a new copy of the view, which the caller must delete.
	TArray<FLinearColor> Render(const FRender& R, FSceneView** OutView = nullptr)
	{
		FEngineShowFlags Flags(ESFIM_Game);
		Flags.SetToneCurve(R.bToneCurve);
		// A misspelt flag name makes SetFromName return false, which fails the test instead of
		// silently leaving the flag on.
		for (const TCHAR* Name : R.FlagsOff) EXPECT_TRUE(Flags.SetFromName(Name, false)) << TCHAR_TO_UTF8(Name);
		FTextureRenderTargetResource* Resource = (R.Target ? R.Target : Target)->GameThread_GetRenderTargetResource();
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Resource, World->Scene, Flags).SetTime(World->GetTime()).SetRealtimeUpdate(true));
		Family.ViewMode = R.ViewMode;
		Family.SceneCaptureSource = SCS_FinalColorLDR;
		Family.ViewExtensions = R.Extensions;
		if (R.ScreenPercentage != 1.0f) Family.SetScreenPercentageInterface(new FLegacyScreenPercentageDriver(Family, R.ScreenPercentage));
		FSceneViewInitOptions Options;
		Options.ViewFamily = &Family;
		Options.SceneViewStateInterface = R.bUseState ? State.GetReference() : nullptr;
		Options.ViewOrigin = FVector(0, 0, 0);
		// Each row says where a world axis goes in view space: X becomes depth, Y points right and
		// Z points up. Boxes at negative Y therefore appear in the left half of the picture.
		Options.ViewRotationMatrix = FMatrix(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));
		Options.ProjectionMatrix = Projection();
		Options.SetViewRectangle(FIntRect(0, 0, W, H));
		FSceneView* View = new FSceneView(Options);
		Family.Views.Add(View);
		View->AntiAliasingMethod = R.AA;
		View->CurrentBufferVisualizationMode = R.Buffer;
		View->HiddenPrimitives = R.Hidden;
		View->ShowOnlyPrimitives = R.ShowOnly;
		// The post-process material has to be blended in between the Start and End calls, at full
		// weight here; its own weight travels inside the blendable.
		View->StartFinalPostprocessSettings(FVector::ZeroVector());
		FPostProcessSettings Settings;
		if (R.PostMaterial) Settings.AddBlendable(R.PostMaterial, R.PostWeight);
		View->OverridePostProcessSettings(Settings, 1.0f);
		View->EndFinalPostprocessSettings(Options);
		// A copy, because the original goes into Family, which is destroyed when this function
		// returns.
		if (OutView) *OutView = new FSceneView(*View);
		FCanvas Canvas(Resource, nullptr, World, GMaxRHIFeatureLevel);
		// The scene is drawn later on the render thread. Nothing waits here; the flush inside
		// ReadPixels does that before the pixels are returned.
		FModuleManager::Get().LoadModuleChecked<IRendererModule>(TEXT("Renderer")).BeginRenderingViewFamily(&Canvas, &Family);
		return ReadPixels(R.Target ? R.Target : Target);
	}

	// What a target holds, once the render thread has done its work.
	static TArray<FLinearColor> ReadPixels(UTextureRenderTarget2D* From)
	{
		FTextureRenderTargetResource* Resource = From->GameThread_GetRenderTargetResource();
		TArray<FLinearColor> Pixels;
		// The command captures locals by reference, which holds only because the flush on the next
		// line completes it before they go out of scope.
		ENQUEUE_RENDER_COMMAND(ReadBack)([&](FRHICommandListImmediate&) { Pixels = ReadTexture(*Resource->GetRenderTargetTexture().GetReference()); });
		FlushRenderingCommands();
		return Pixels;
	}
	// Texel (X, Y) ends up at index Y * width + X, the indexing used by the tests.
	static TArray<FLinearColor> ReadTexture(FRHITexture& Texture)
	{
		TArray<FLinearColor> Pixels;
		// Rows are stepped by the texture's own row size and not by width times texel size, since
		// the two may differ.
		const int32 Bytes = GetPixelFormatBytes(Texture.GetFormat());
		for (int32 Y = 0; Y < Texture.GetSizeXY().Y; ++Y)
			for (int32 X = 0; X < Texture.GetSizeXY().X; ++X)
				Pixels.Add(ReadTexel(Texture.GetFormat(), Texture.GetData() + int64(Y) * Texture.GetRowBytes() + int64(X) * Bytes));
		return Pixels;
	}

	// An additional target of the same size for one test. It is rooted against garbage collection
	// and listed in Extra so that the destructor can unroot it.
	UTextureRenderTarget2D* MakeTarget(EPixelFormat Format)
	{
		UTextureRenderTarget2D* T = NewObject<UTextureRenderTarget2D>();
		T->AddToRoot();
		T->ClearColor = FLinearColor(0, 0, 0, 0);
		T->InitCustomFormat(W, H, Format, false);
		Extra.Add(T);
		return T;
	}
	TArray<UTextureRenderTarget2D*> Extra;
};

// A material described by constant inputs alone; they are set before CompileExpressions is called.
// Rooting keeps garbage collection from taking it while the test renders.
UMaterial* MakeSurface(FLinearColor Base, float Metallic = 0, float Roughness = 0.5f, float Specular = 0.5f)
{
	UMaterial* M = NewObject<UMaterial>();
	M->AddToRoot();
	M->DefaultBaseColor = Base;
	M->DefaultMetallic = Metallic;
	M->DefaultRoughness = Roughness;
	M->DefaultSpecular = Specular;
	FString Error;
	M->CompileExpressions(Error);
	return M;
}

// A material from a content file of the test's own, loaded by its object path.
UMaterialInterface* LoadTestMaterial(const FString& Name, const TCHAR* Text)
{
	// The file must be written and its directory mounted before the load below. M_Invert is saved
	// as M_Invert.zasset and loaded as /SceneTest/M_Invert.M_Invert.
	const FString Dir = FPaths::ProjectIntermediateDir() + TEXT("SceneRendererTestContent/");
	IFileManager::Get().MakeDirectory(*Dir, true);
	FFileHelper::SaveStringToFile(Text, *(Dir + Name + TEXT(".zasset")));
	FContentLoading::RegisterMountPoint(TEXT("/SceneTest/"), Dir);
	// The cast gives null if loading fails or yields another class, so callers assert on the
	// result before using it.
	return Cast<UMaterialInterface>(FSoftObjectPath(TEXT("/SceneTest/") + Name + TEXT(".") + Name).TryLoad());
}

// Compares each colour channel separately; alpha is ignored.
bool Near(const FLinearColor& A, const FLinearColor& B, float Tolerance = 0.01f)
{
	return FMath::Abs(A.R - B.R) <= Tolerance && FMath::Abs(A.G - B.G) <= Tolerance && FMath::Abs(A.B - B.B) <= Tolerance;
}
} // namespace

TEST(SceneRendererTest, UnitBoxLandsWhereTheProjectionSays)
{
	FSceneFixture F;
	UMaterial* Red = MakeSurface(FLinearColor(1, 0, 0));
	F.AddBox(FVector(500, 0, 0), FVector(1, 1, 1), Red);
	FSceneView* View = nullptr;
	const TArray<FLinearColor> Pixels = F.Render({}, &View);
	// The box's front face spans x in [-50, 50] at depth 450: pixels (0.5 + x / 450 * 0.5) * W.
	FBox2D Expected;
	for (int32 I = 0; I < 4; ++I)
	{
		FVector2D P;
		ASSERT_TRUE(View->WorldToPixel(FVector(450, I & 1 ? 50 : -50, I & 2 ? 50 : -50), P));
		Expected += P;
	}
	delete View;
	// The left edge is (0.5 - 0.0556) * 160, about 71.1. This ties the view's own projection to a
	// value worked out by hand, before the picture is compared with it.
	EXPECT_NEAR(Expected.Min.X, (0.5 - 50.0 / 450 * 0.5) * W, 1e-6);
	for (int32 Y = 0; Y < H; ++Y)
		for (int32 X = 0; X < W; ++X)
		{
			// A pixel counts as covered when its centre lies inside the rectangle: the face spans
			// 71.1 to 88.9, so columns 71 to 88 must be red.
			const bool bInside = X + 0.5 > Expected.Min.X && X + 0.5 < Expected.Max.X && Y + 0.5 > Expected.Min.Y && Y + 0.5 < Expected.Max.Y;
			// Pixels within one pixel of an edge but outside it are not checked, which leaves room
			// for rounding in the rasteriser.
			const bool bFarOutside = X + 0.5 < Expected.Min.X - 1 || X + 0.5 > Expected.Max.X + 1 || Y + 0.5 < Expected.Min.Y - 1 || Y + 0.5 > Expected.Max.Y + 1;
			if (bInside) { EXPECT_TRUE(Near(Pixels[Y * W + X], FLinearColor(1, 0, 0))) << X << "," << Y; }
			if (bFarOutside) { EXPECT_TRUE(Near(Pixels[Y * W + X], FLinearColor(0, 0, 0))) << X << "," << Y; }
		}
}

TEST(SceneRendererTest, NearerObjectWinsWhereTwoOverlap)
{
	FSceneFixture F;
	F.AddBox(FVector(600, 0, 0), FVector(2, 2, 2), MakeSurface(FLinearColor(0, 1, 0)));
	F.AddBox(FVector(400, 0, 0), FVector(0.5, 0.5, 0.5), MakeSurface(FLinearColor(0, 0, 1)));
	const TArray<FLinearColor> Pixels = F.Render({});
	EXPECT_TRUE(Near(Pixels[(H / 2) * W + W / 2], FLinearColor(0, 0, 1)));
	// Ten pixels right of the centre only green is left: the blue face, 25 either side at depth
	// 375, reaches 5.3 pixels, while the green one, 100 either side at depth 500, reaches 16.
	EXPECT_TRUE(Near(Pixels[(H / 2) * W + W / 2 + 10], FLinearColor(0, 1, 0)));
}

TEST(SceneRendererTest, BufferVisualisationsShowTheMaterialInputs)
{
	FSceneFixture F;
	F.AddBox(FVector(300, 0, 0), FVector(3, 3, 3), MakeSurface(FLinearColor(0.2f, 0.4f, 0.6f), 0.25f, 0.75f, 0.3f));
	const int32 Centre = (H / 2) * W + W / 2;
	struct FCase { const TCHAR* Name; FLinearColor Expected; };
	// The scalars show as grey. The front face's normal is (-1, 0, 0), which as N * 0.5 + 0.5
	// reads (0, 0.5, 0.5). The inputs are all different, so showing the wrong buffer fails.
	for (const FCase& C : {FCase{TEXT("BaseColor"), FLinearColor(0.2f, 0.4f, 0.6f)}, FCase{TEXT("Metallic"), FLinearColor(0.25f, 0.25f, 0.25f)},
			 FCase{TEXT("Roughness"), FLinearColor(0.75f, 0.75f, 0.75f)}, FCase{TEXT("Specular"), FLinearColor(0.3f, 0.3f, 0.3f)},
			 FCase{TEXT("WorldNormal"), FLinearColor(0.0f, 0.5f, 0.5f)}})
	{
		FSceneFixture::FRender R;
		R.ViewMode = VMI_VisualizeBuffer;
		R.Buffer = FName(C.Name);
		EXPECT_TRUE(Near(F.Render(R)[Centre], C.Expected));
	}
}

TEST(SceneRendererTest, CustomStencilOnlyWhereCustomDepthIsOnAndVisibilitySetsRestrict)
{
	FSceneFixture F;
	UMaterial* White = MakeSurface(FLinearColor(1, 1, 1));
	AStaticMeshActor* Left = F.AddBox(FVector(400, -120, 0), FVector(1, 1, 1), White);
	AStaticMeshActor* Right = F.AddBox(FVector(400, 120, 0), FVector(1, 1, 1), White);
	Left->GetStaticMeshComponent()->SetRenderCustomDepth(true);
	Left->GetStaticMeshComponent()->SetCustomDepthStencilValue(200);
	// Right gets a stencil value but no custom depth, so its value must not appear in the buffer.
	Right->GetStaticMeshComponent()->SetCustomDepthStencilValue(100);
	// The front faces lie at depth 350 and span 70 to 170 sideways, which is 16 to 38.9 pixels
	// from the centre; 24 is well inside both boxes.
	const int32 LeftPixel = (H / 2) * W + W / 2 - 24, RightPixel = (H / 2) * W + W / 2 + 24;
	FSceneFixture::FRender R;
	R.ViewMode = VMI_VisualizeBuffer;
	R.Buffer = FName(TEXT("CustomStencil"));
	TArray<FLinearColor> Pixels = F.Render(R);
	EXPECT_NEAR(Pixels[LeftPixel].R, 200.0f / 255.0f, 0.01f);
	EXPECT_NEAR(Pixels[RightPixel].R, 0.0f, 0.001f);

	FSceneFixture::FRender Hidden;
	// Visibility sets hold component ids, taken here from the proxy that the component has
	// registered with the scene.
	Hidden.Hidden.Add(Left->GetStaticMeshComponent()->SceneProxy->GetPrimitiveComponentId());
	Pixels = F.Render(Hidden);
	EXPECT_TRUE(Near(Pixels[LeftPixel], FLinearColor(0, 0, 0)));
	EXPECT_TRUE(Near(Pixels[RightPixel], FLinearColor(1, 1, 1)));

	FSceneFixture::FRender ShowOnly;
	// Emplace puts an empty set into the optional, so the restriction is already active before the
	// id is added.
	ShowOnly.ShowOnly.Emplace();
	ShowOnly.ShowOnly->Add(Left->GetStaticMeshComponent()->SceneProxy->GetPrimitiveComponentId());
	Pixels = F.Render(ShowOnly);
	EXPECT_TRUE(Near(Pixels[LeftPixel], FLinearColor(1, 1, 1)));
	EXPECT_TRUE(Near(Pixels[RightPixel], FLinearColor(0, 0, 0)));

	FSceneFixture::FRender Empty;
	// Here the set stays empty, which must hide both boxes, unlike an optional that was never set.
	Empty.ShowOnly.Emplace();
	Pixels = F.Render(Empty);
	EXPECT_TRUE(Near(Pixels[LeftPixel], FLinearColor(0, 0, 0)));
	EXPECT_TRUE(Near(Pixels[RightPixel], FLinearColor(0, 0, 0)));
}

TEST(SceneRendererTest, PostProcessMaterialFromContentAppliesAtItsWeight)
{
	FSceneFixture F;
	// The material inverts the display colour scaled by Gain: it outputs 1 - 0.5 * input, so even
	// the black background changes.
	UMaterialInterface* Material = LoadTestMaterial(TEXT("M_Invert"), TEXT("Class = Material\nMaterialDomain = PostProcess\nBlendableLocation = AfterTonemapping\n"
		"ScalarParameter Gain = 0.5\nEmissiveColor = float3(1, 1, 1) - PostProcessInput0.rgb * Gain\n"));
	ASSERT_NE(Material, nullptr);
	F.AddBox(FVector(300, 0, 0), FVector(1, 1, 1), MakeSurface(FLinearColor(1, 1, 1)));
	FSceneFixture::FRender R;
	R.PostMaterial = Material;
	R.PostWeight = 0.5f;
	const TArray<FLinearColor> Pixels = F.Render(R);
	// Display colour: white becomes 1 - 0.5 = 0.5, blended at half weight: 0.75; black becomes 1, at half: 0.5.
	auto Display = [](const FLinearColor& C) { return LinearToSRGB(C.R); };
	// The half-float target holds linear colour but the blend happened in display colour, so the
	// pixel is encoded before comparing. Red is enough because the picture is grey.
	EXPECT_NEAR(Display(Pixels[(H / 2) * W + W / 2]), 0.75f, 0.01f);
	EXPECT_NEAR(Display(Pixels[0]), 0.5f, 0.01f);
}

TEST(SceneRendererTest, NoAntiAliasingLeavesOnlySurfaceValuesAndTemporalBlends)
{
	FSceneFixture F;
	AStaticMeshActor* Box = F.AddBox(FVector(400, 0, 0), FVector(1, 1, 1), MakeSurface(FLinearColor(1, 1, 1)));
	// The 30 degree roll slants the box's edges across the pixel grid, which gives anti-aliasing
	// partly covered pixels to blend.
	Box->SetActorRotation(FRotator(0, 0, 30));
	auto CountBlends = [](const TArray<FLinearColor>& P) {
		int32 N = 0;
		// White on black has only values near 0 and 1 in red, so anything between 0.02 and 0.98 is
		// a blended edge pixel.
		for (const FLinearColor& C : P) N += (C.R > 0.02f && C.R < 0.98f) ? 1 : 0;
		return N;
	};
	EXPECT_EQ(CountBlends(F.Render({})), 0);
	F.State.Allocate(GMaxRHIFeatureLevel);
	FSceneFixture::FRender R;
	R.AA = AAM_TSR;
	R.bUseState = true;
	TArray<FLinearColor> Pixels;
	// Several frames with the same view state let the history build up; only the last picture is
	// examined.
	for (int32 I = 0; I < 4; ++I) Pixels = F.Render(R);
	EXPECT_GT(CountBlends(Pixels), 10);
	// Without a view state to accumulate in, the edges are blended in the picture itself.
	FSceneFixture::FRender Spatial;
	Spatial.AA = AAM_FXAA;
	EXPECT_GT(CountBlends(F.Render(Spatial)), 10);
}

TEST(SceneRendererTest, AntiAliasingReadsTheFinishedRowsOnEitherSideOfEachRow)
{
	// An edge that is the same in every row: the anti-aliased picture must be the same in every row too, frame after
	// frame, however the rows were shared out among the threads that finished them.
	FSceneFixture F;
	// Its right side a third of a pixel past the middle column, so that the temporal jitter moves it across pixel centres.
	F.AddBox(FVector(400, -298.7, 0), FVector(1, 6, 20), MakeSurface(FLinearColor(0.9f, 0.5f, 0.2f)));
	F.State.Allocate(GMaxRHIFeatureLevel);
	for (const EAntiAliasingMethod Method : {AAM_FXAA, AAM_TSR})
	{
		FSceneFixture::FRender R;
		R.AA = Method;
		R.bUseState = Method == AAM_TSR;
		R.bToneCurve = true;
		int32 Blended = 0;
		for (int32 Frame = 0; Frame < 6; ++Frame)
		{
			const TArray<FLinearColor> Pixels = F.Render(R);
			int32 Different = 0;
			for (int32 X = 0; X < W; ++X)
			{
				const FLinearColor& Middle = Pixels[(H / 2) * W + X];
				Blended += Middle.R > 0.05f && Middle.R < 0.95f * Pixels[(H / 2) * W].R ? 1 : 0;
				for (int32 Y = 0; Y < H; ++Y) Different += Near(Pixels[Y * W + X], Middle, 1e-4f) ? 0 : 1;
			}
			EXPECT_EQ(Different, 0) << "method " << int32(Method) << ", frame " << Frame;
		}
		// The edge was softened: there was something to get wrong.
		EXPECT_GT(Blended, 0) << "method " << int32(Method);
	}
}

TEST(SceneRendererTest, LitSurfacesTakeDiffuseFromEachLightKind)
{
	// A face square to the camera, normal towards it: a directional light shining straight at it adds
	// base x colour; a point light at the camera adds base x colour x its falloff at 150 units.
	FSceneFixture F;
	const FLinearColor Base(0.4f, 0.2f, 0.1f);
	F.AddBox(FVector(300, 0, 0), FVector(3, 3, 3), MakeSurface(Base));
	// With no rotation the light shines along +X, straight at the face, so the cosine term is 1
	// and its position does not matter.
	ADirectionalLight* Sun = F.World->SpawnActor<ADirectionalLight>(FVector(0, 0, 500), FRotator::ZeroRotator(), FActorSpawnParameters());
	Sun->GetLightComponent()->SetIntensity(0.5f);
	FSceneFixture::FRender R;
	R.ViewMode = VMI_Lit;
	// Without specular the result is diffuse only, so the expected value is a plain product: 0.4 *
	// 0.5 = 0.2 in red.
	R.FlagsOff = {TEXT("Specular")};
	const int32 Centre = (H / 2) * W + W / 2;
	EXPECT_TRUE(Near(F.Render(R)[Centre], Base * 0.5f, 0.002f));

	APointLight* Lamp = F.World->SpawnActor<APointLight>(FVector(0, 0, 0), FRotator::ZeroRotator(), FActorSpawnParameters());
	Lamp->PointLightComponent->SetIntensity(1.0f);
	Lamp->PointLightComponent->SetAttenuationRadius(1000.0f);
	// 150 units is 0.15 of the radius. Window is 0.9775 and its square, 0.9555, divided by 2.25
	// gives a falloff of about 0.425, so the face ends at about 0.925 times its base colour.
	const float Window = 1.0f - 0.15f * 0.15f;
	const float Falloff = Window * Window / (150.0f * 150.0f * 1e-4f);
	EXPECT_TRUE(Near(F.Render(R)[Centre], Base * (0.5f + Falloff), 0.002f));
	// Assigning replaces the whole list, so Specular has to be named again. The lamp is still in
	// the scene, yet only the sun's share may remain.
	R.FlagsOff = {TEXT("Specular"), TEXT("PointLights")};
	EXPECT_TRUE(Near(F.Render(R)[Centre], Base * 0.5f, 0.002f));
}

namespace
{
// Counts the families it sees and replaces the tonemapped colour. The counter belongs to the test
// and must outlive the extension.
class FTestExtension : public FSceneViewExtensionBase
{
public:
	explicit FTestExtension(const FAutoRegister& AutoRegister, int32* InFamilies) : FSceneViewExtensionBase(AutoRegister), Families(InFamilies) {}
	void BeginRenderViewFamily(FSceneViewFamily&) override { ++*Families; }
	void SubscribeToPostProcessingPass(EPostProcessingPass Pass, const FSceneView&, FAfterPassCallbackDelegateArray& Callbacks, bool) override
	{
		// A raw binding holds no reference, so the extension has to stay alive until rendering has
		// finished. The test keeps its own reference until after Render, which flushes.
		if (Pass == EPostProcessingPass::Tonemap) Callbacks.Add(FAfterPassCallbackDelegate::CreateRaw(this, &FTestExtension::AfterTonemap));
	}
	FScreenPassTexture AfterTonemap(FRDGBuilder& GraphBuilder, const FSceneView&, const FPostProcessMaterialInputs& Inputs)
	{
		// Returns a texture of its own, painted red: the chain must continue with it.
		const FScreenPassTexture In = Inputs.GetInput(EPostProcessMaterialInput::SceneColor);
		// Taking the input's description gives the replacement the same size and format, so the
		// input's view rectangle stays valid for it.
		FRDGTextureRef Red = GraphBuilder.CreateTexture(In.Texture->Desc, TEXT("Red"));
		// Cleared directly on the builder's command list and not through an added pass, so the
		// texture is already red when it is returned.
		GraphBuilder.RHICmdList.ClearRenderTarget(Red->GetRHI(), FLinearColor(1, 0, 0, 1));
		return FScreenPassTexture(Red, In.ViewRect);
	}
	int32* Families;
};
} // namespace

TEST(SceneRendererTest, ExtensionSeesEachFamilyAndItsTonemapResultIsUsedAndItDiesWithItsLastReference)
{
	FSceneFixture F;
	int32 Families = 0;
	TSharedPtr<FTestExtension, ESPMode::ThreadSafe> Extension = FSceneViewExtensions::NewExtension<FTestExtension>(&Families).ToSharedPtr();
	EXPECT_EQ(FSceneViewExtensions::GetNumRegistered(), 1);
	FSceneFixture::FRender R;
	// The gathered list holds strong references, and these are what hand the extension to the
	// family.
	R.Extensions = FSceneViewExtensions::GatherActiveExtensions();
	const TArray<FLinearColor> Pixels = F.Render(R);
	// Drops the references held by R. Otherwise the extension would outlive the Reset of Extension
	// below and the weak pointer would stay valid.
	R.Extensions.Reset();
	EXPECT_EQ(Families, 1);
	// The scene is empty, so a red corner can only come from the callback's texture.
	EXPECT_TRUE(Near(Pixels[0], FLinearColor(1, 0, 0)));
	TWeakPtr<FTestExtension, ESPMode::ThreadSafe> Weak(Extension);
	Extension.Reset();
	EXPECT_FALSE(Weak.IsValid());
	// The registry does not keep an extension alive: its count returns to 0 once the last outside
	// reference has gone.
	EXPECT_EQ(FSceneViewExtensions::GetNumRegistered(), 0);
}

TEST(SceneRendererTest, ScreenPercentageRendersSmallerAndUpscalesOnlyWithTheFlag)
{
	FSceneFixture F;
	F.AddBox(FVector(300, 0, 0), FVector(1, 1, 1), MakeSurface(FLinearColor(1, 0, 0)));
	auto CountBlends = [](const TArray<FLinearColor>& P) {
		int32 N = 0;
		for (const FLinearColor& C : P) N += (C.R > 0.02f && C.R < 0.98f) ? 1 : 0;
		return N;
	};
	// Records are static and shared between tests, so earlier ones are removed before this test
	// reads its own with Last.
	FSceneRenderRecord::ClearRecords();
	FSceneFixture::FRender Half;
	Half.ScreenPercentage = 0.5f;
	const TArray<FLinearColor> Pixels = F.Render(Half);
	const FSceneRenderRecord Record = FSceneRenderRecord::GetRecords().Last();
	EXPECT_FLOAT_EQ(Record.ResolutionFraction, 0.5f);
	// Half of 160 x 90 is 80 x 45; the output rectangle of the view stays at full size.
	EXPECT_EQ(Record.Views[0].RenderSize, FIntPoint(W / 2, H / 2));
	// The half-size picture fills the whole view: the box in the middle, black at the corners, and the
	// upscale's bilinear steps along the box's edges although no anti-aliasing runs.
	EXPECT_TRUE(Near(Pixels[(H / 2) * W + W / 2], FLinearColor(1, 0, 0)));
	EXPECT_TRUE(Near(Pixels[(H - 1) * W + W - 1], FLinearColor(0, 0, 0)));
	EXPECT_GT(CountBlends(Pixels), 10);

	// The fraction of 0.5 is still requested, but with the flag off the renderer must draw at full
	// size, so no blended pixels are left.
	Half.FlagsOff = {TEXT("ScreenPercentage")};
	EXPECT_EQ(CountBlends(F.Render(Half)), 0);
	EXPECT_EQ(FSceneRenderRecord::GetRecords().Last().Views[0].RenderSize, FIntPoint(W, H));
}

TEST(SceneRendererTest, ShowFlagsAreSetAndReadByNameAndChangeThePicture)
{
	FEngineShowFlags Flags(ESFIM_Game);
	for (const TCHAR* Name : {TEXT("PostProcessing"), TEXT("ToneCurve"), TEXT("Lighting"), TEXT("ScreenPercentage"), TEXT("AntiAliasing")})
	{
		const int32 Index = FEngineShowFlags::FindIndexByName(Name);
		// Asserted because the index is converted to uint32 below, where -1 would become a huge
		// value.
		ASSERT_GE(Index, 0) << TCHAR_TO_UTF8(Name);
		EXPECT_EQ(FEngineShowFlags::FindNameByIndex(uint32(Index)), FString(Name));
		EXPECT_TRUE(Flags.IsSetByName(Name)) << TCHAR_TO_UTF8(Name);
		EXPECT_TRUE(Flags.SetFromName(Name, false));
		EXPECT_FALSE(Flags.IsSetByName(Name)) << TCHAR_TO_UTF8(Name);
		EXPECT_FALSE(Flags.GetSingleFlag(uint32(Index))) << TCHAR_TO_UTF8(Name);
	}
	// Switching a flag off by name must also be visible through the member that code reads
	// directly.
	EXPECT_FALSE(Flags.Lighting);
	// Unknown names are refused on writing, read as false and have index -1.
	EXPECT_FALSE(Flags.SetFromName(TEXT("NoSuchFlag"), true));
	EXPECT_FALSE(Flags.IsSetByName(TEXT("NoSuchFlag")));
	EXPECT_EQ(FEngineShowFlags::FindIndexByName(TEXT("NoSuchFlag")), -1);

	// A lit view of a scene without lights is black; with Lighting off by name it shows the base colour.
	FSceneFixture F;
	F.AddBox(FVector(300, 0, 0), FVector(1, 1, 1), MakeSurface(FLinearColor(0.2f, 0.4f, 0.6f)));
	FSceneFixture::FRender Lit;
	Lit.ViewMode = VMI_Lit;
	const int32 Centre = (H / 2) * W + W / 2;
	EXPECT_TRUE(Near(F.Render(Lit)[Centre], FLinearColor(0, 0, 0)));
	Lit.FlagsOff = {TEXT("Lighting")};
	EXPECT_TRUE(Near(F.Render(Lit)[Centre], FLinearColor(0.2f, 0.4f, 0.6f)));
	// The record keeps the flags as submitted, so it shows that the change reached the renderer as
	// well as the picture.
	EXPECT_FALSE(FSceneRenderRecord::GetRecords().Last().ShowFlags.IsSetByName(TEXT("Lighting")));
}

TEST(SceneRendererTest, MaterialInstanceParametersChangeOnlyTheInstancesSurface)
{
	FSceneFixture F;
	// With its default parameters the parent has base colour 0.5 grey and metallic 0.5.
	UMaterialInterface* Parent = LoadTestMaterial(TEXT("M_Tinted"), TEXT("Class = Material\nVectorParameter Tint = 1, 1, 1\nScalarParameter Shine = 0.5\n"
		"BaseColor = Tint * 0.5\nMetallic = Shine\n"));
	ASSERT_NE(Parent, nullptr);
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Parent, nullptr);
	ASSERT_NE(Instance, nullptr);
	// Rooted while the test uses it, and released at the end of the test.
	Instance->AddToRoot();
	// Through Tint * 0.5 this gives the instance a base colour of (0.1, 0.3, 0.5).
	Instance->SetVectorParameterValue(FName(TEXT("Tint")), FLinearColor(0.2f, 0.6f, 1.0f));
	Instance->SetScalarParameterValue(FName(TEXT("Shine")), 0.25f);
	EXPECT_FLOAT_EQ(Instance->K2_GetScalarParameterValue(FName(TEXT("Shine"))), 0.25f);
	F.AddBox(FVector(400, -120, 0), FVector(1, 1, 1), Parent);
	F.AddBox(FVector(400, 120, 0), FVector(1, 1, 1), Instance);
	const int32 LeftPixel = (H / 2) * W + W / 2 - 24, RightPixel = (H / 2) * W + W / 2 + 24;
	FSceneFixture::FRender R;
	R.ViewMode = VMI_VisualizeBuffer;
	R.Buffer = FName(TEXT("BaseColor"));
	TArray<FLinearColor> Pixels = F.Render(R);
	// The parent's box must keep the default tint: values set on the instance may not leak into
	// the material it was made from.
	EXPECT_TRUE(Near(Pixels[LeftPixel], FLinearColor(0.5f, 0.5f, 0.5f)));
	EXPECT_TRUE(Near(Pixels[RightPixel], FLinearColor(0.1f, 0.3f, 0.5f)));
	R.Buffer = FName(TEXT("Metallic"));
	Pixels = F.Render(R);
	EXPECT_NEAR(Pixels[LeftPixel].R, 0.5f, 0.01f);
	EXPECT_NEAR(Pixels[RightPixel].R, 0.25f, 0.01f);
	Instance->RemoveFromRoot();
}

TEST(SceneRendererTest, CanvasLinesDrawAtTheirThicknessWhenFlushed)
{
	FSceneFixture F;
	UTextureRenderTarget2D* Target = F.MakeTarget(PF_B8G8R8A8);
	FCanvas Canvas(Target->GameThread_GetRenderTargetResource(), nullptr, F.World, GMaxRHIFeatureLevel);
	// Ends on pixel centres: x 10.5 to 99.5 covers columns 10 to 99, which is 90 pixels.
	FCanvasLineItem Thin(FVector2D(10.5, 20.5), FVector2D(99.5, 20.5));
	Thin.SetColor(FLinearColor(1, 0, 0));
	FCanvasLineItem Thick(FVector2D(50.5, 40), FVector2D(50.5, 80));
	Thick.SetColor(FLinearColor(0, 1, 0));
	Thick.LineThickness = 5.0f;
	Canvas.DrawItem(Thin);
	Canvas.DrawItem(Thick);
	EXPECT_EQ(Canvas.GetNumBatchedLines(), 2);
	// Deferred drawing: nothing reaches the target before the flush.
	TArray<FLinearColor> Pixels = FSceneFixture::ReadPixels(Target);
	EXPECT_TRUE(Near(Pixels[20 * W + 50], FLinearColor(0, 0, 0)));
	// Draws the batched lines and empties the batch; ReadPixels below then waits for the render
	// thread.
	Canvas.Flush_GameThread();
	EXPECT_EQ(Canvas.GetNumBatchedLines(), 0);
	Pixels = FSceneFixture::ReadPixels(Target);
	auto Count = [&](int32 Y, int32 XFrom, int32 XTo, const FLinearColor& C) {
		int32 N = 0;
		for (int32 X = XFrom; X <= XTo; ++X) N += Near(Pixels[Y * W + X], C) ? 1 : 0;
		return N;
	};
	// One pixel wide: row 20 from x 10 to 99, nothing above or below.
	EXPECT_EQ(Count(20, 0, W - 1, FLinearColor(1, 0, 0)), 90);
	// A line that was too thick or shifted by a row would colour row 19 or 21.
	EXPECT_EQ(Count(19, 0, W - 1, FLinearColor(1, 0, 0)) + Count(21, 0, W - 1, FLinearColor(1, 0, 0)), 0);
	// Five pixels wide around x 50.5: columns 48 to 52.
	EXPECT_EQ(Count(60, 0, W - 1, FLinearColor(0, 1, 0)), 5);
	// The whole row holds five green pixels and so does this span, so they are exactly these
	// columns. Row 60 lies well between the line's ends at 40 and 80.
	EXPECT_EQ(Count(60, 48, 52, FLinearColor(0, 1, 0)), 5);
}

TEST(SceneRendererTest, HalfFloatTargetHoldsLinearColourThatTheSRGBResampleTurnsIntoTheDisplayPicture)
{
	// The same tone-curved, lit picture into a half-float target and into an 8-bit one: resampled through the
	// RHI's draw with the linear-to-display shader, the half-float target must give the 8-bit target's pixels.
	FSceneFixture F;
	F.AddBox(FVector(300, -60, 0), FVector(1, 1, 1), MakeSurface(FLinearColor(0.9f, 0.5f, 0.1f)));
	F.AddBox(FVector(300, 60, 0), FVector(1, 1, 1), MakeSurface(FLinearColor(0.05f, 0.3f, 0.7f)));
	F.World->SpawnActor<ASkyLight>(FVector(0, 0, 300), FRotator::ZeroRotator(), FActorSpawnParameters());
	FSceneFixture::FRender R;
	R.ViewMode = VMI_Lit;
	R.bToneCurve = true;
	// The returned pixels are not needed: this call fills the fixture's half-float target, which
	// is sampled further down.
	F.Render(R);
	// Only the target changes, so both pictures come from the same scene and settings.
	R.Target = F.MakeTarget(PF_B8G8R8A8);
	const TArray<FLinearColor> Display = F.Render(R);

	FTextureRenderTargetResource* Source = F.Target->GameThread_GetRenderTargetResource();
	TArray<FLinearColor> Resampled;
	// Source and Resampled are captured by reference, so the flush after this command must run
	// before they go out of scope.
	ENQUEUE_RENDER_COMMAND(Resample)([&](FRHICommandListImmediate& RHICmdList) {
		FRHITexture* Texture = Source->GetRenderTargetTexture().GetReference();
		FTextureRHIRef Out = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Resampled"), FIntPoint(W, H), PF_B8G8R8A8)
			.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
		// The target was last written as a render target and has to be readable by the shader
		// during the draw; the matching transition after the pass puts it back.
		RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::RTV, ERHIAccess::SRVMask));
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Out, ERenderTargetActions::Load_Store), TEXT("Resample"));
		FGraphicsPipelineStateInitializer Init;
		RHICmdList.ApplyCachedRenderTargets(Init);
		TShaderMapRef<FScreenVS> VertexShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
		TShaderMapRef<FScreenPSsRGBSource> PixelShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
		Init.BoundShaderState.VertexShaderRHI = VertexShader.GetVertexShader();
		Init.BoundShaderState.PixelShaderRHI = PixelShader.GetPixelShader();
		// The pipeline is set first, then the shader's parameters, then the draw that uses both.
		SetGraphicsPipelineState(RHICmdList, Init, 0);
		// Point sampling between textures of equal size takes one texel per pixel, so filtering
		// cannot add to the measured difference.
		PixelShader->SetParameters(RHICmdList, TStaticSamplerState<SF_Point>::GetRHI(), Texture);
		FRHITexturedRect Rect;
		Rect.SizeX = float(W);
		Rect.SizeY = float(H);
		RHICmdList.DrawTexturedRect(Rect);
		RHICmdList.EndRenderPass();
		RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::SRVMask, ERHIAccess::RTV));
		// Read inside the command, because Out is released when the command ends.
		Resampled = FSceneFixture::ReadTexture(*Out);
	});
	FlushRenderingCommands();
	// The loop below indexes both arrays with one counter, so differing sizes must stop the test
	// here.
	ASSERT_EQ(Resampled.Num(), Display.Num());
	float Worst = 0.0f, Brightest = 0.0f;
	for (int32 I = 0; I < Display.Num(); ++I)
	{
		// Keeps the largest error of any channel over the picture. The limit of 1.5 / 255, about
		// 0.0059, admits one 8-bit step but not two, 0.0078.
		Worst = FMath::Max(Worst, FMath::Max(FMath::Abs(Resampled[I].R - Display[I].R), FMath::Max(FMath::Abs(Resampled[I].G - Display[I].G),
			FMath::Abs(Resampled[I].B - Display[I].B))));
		Brightest = FMath::Max(Brightest, Display[I].R);
	}
	// Within one 8-bit step, over a picture that is not all black.
	EXPECT_LE(Worst, 1.5f / 255.0f);
	EXPECT_GT(Brightest, 0.2f);
}

TEST(SceneRendererTest, ToneCurveUnderTheDefaultExposureKeepsHuesAndShowsMidGreyAsMidGrey)
{
	// A grey wall fills the view with a saturated red box before it, both square to a directional light; whatever
	// the light's strength, the eye adapts: the grey stays mid grey and neutral, the red keeps its channels' ratios.
	FSceneFixture F;
	const FLinearColor Red(0.8f, 0.05f, 0.05f);
	F.AddBox(FVector(600, 0, 0), FVector(1, 30, 30), MakeSurface(FLinearColor(0.35f, 0.35f, 0.35f)));
	F.AddBox(FVector(300, 0, 0), FVector(1, 1, 1), MakeSurface(Red));
	ADirectionalLight* Sun = F.World->SpawnActor<ADirectionalLight>(FVector(0, 0, 500), FRotator::ZeroRotator(), FActorSpawnParameters());
	FSceneFixture::FRender R;
	R.ViewMode = VMI_Lit;
	R.bToneCurve = true;
	R.FlagsOff = {TEXT("Specular")};
	const int32 Centre = (H / 2) * W + W / 2, Wall = (H / 2) * W + 10;
	for (const float Intensity : {0.5f, 3.0f, 20.0f})
	{
		SCOPED_TRACE(Intensity);
		Sun->GetLightComponent()->SetIntensity(Intensity);
		// The half-float target holds the curve's linear result.
		const TArray<FLinearColor> Pixels = F.Render(R);
		const FLinearColor Grey = Pixels[Wall], Box = Pixels[Centre];
		EXPECT_NEAR(Grey.G, Grey.R, 0.005f);
		EXPECT_NEAR(Grey.B, Grey.R, 0.005f);
		EXPECT_GT(LinearToSRGB(Grey.R), 0.4f);
		EXPECT_LT(LinearToSRGB(Grey.R), 0.65f);
		EXPECT_GT(Box.R, 0.2f);
		EXPECT_NEAR(Box.G / Box.R, Red.G / Red.R, 0.01f);
		EXPECT_NEAR(Box.B / Box.R, Red.B / Red.R, 0.01f);
	}
	// A manual exposure is the bias alone: the bright light then brightens the picture.
	FSceneFixture::FRender Manual = R;
	Manual.FlagsOff.Add(TEXT("EyeAdaptation"));
	const TArray<FLinearColor> Pixels = F.Render(Manual);
	EXPECT_GT(LinearToSRGB(Pixels[Wall].R), 0.9f);
	EXPECT_NEAR(Pixels[Centre].G / Pixels[Centre].R, Red.G / Red.R, 0.01f);
}

TEST(SceneRendererTest, ASkyLightShowsItsSkyWhereNothingIsDrawnAndMetalMirrorsIt)
{
	// Only a sky light, without the tone curve, so the pictures hold the light values. A smooth white metal box
	// straight ahead, its front face turned 10 degrees up, mirrors the sky 20 degrees above the horizon: where the
	// empty pixels above it look.
	FSceneFixture F;
	ASkyLight* Sky = F.World->SpawnActor<ASkyLight>(FVector(0, 0, 300), FRotator::ZeroRotator(), FActorSpawnParameters());
	Sky->GetLightComponent()->SetLightColor(FLinearColor(0.2f, 0.4f, 1.0f));
	const FLinearColor Upper = Sky->GetLightComponent()->LightColor, Lower = Sky->GetLightComponent()->LowerHemisphereColor;
	F.AddBox(FVector(300, 0, 0), FVector(1, 1, 1), MakeSurface(FLinearColor(1, 1, 1), 1.0f, 0.1f))->SetActorRotation(FRotator(-10, 0, 0));
	FSceneFixture::FRender R;
	R.ViewMode = VMI_Lit;
	const TArray<FLinearColor> Pixels = F.Render(R);
	const FLinearColor Top = Pixels[W / 2], Bottom = Pixels[(H - 1) * W + W / 2];
	// Above: the sky's blue, no brighter than its zenith; below the horizon: the lower colour.
	EXPECT_GT(Top.B, Top.R + 0.2f);
	EXPECT_LE(Top.B, Upper.B + 0.001f);
	EXPECT_GT(Top.R, 0.5f * Upper.R);
	EXPECT_TRUE(Near(Bottom, Lower, 0.002f));
	// Row 16 looks 19.6 degrees up; the box's middle reflects the view 20.4 degrees up.
	const FLinearColor Above = Pixels[16 * W + W / 2];
	EXPECT_GT(Above.B, Above.R + 0.2f);
	EXPECT_TRUE(Near(Pixels[(H / 2) * W + W / 2], Above, 0.01f));

	// No sky without its flag, nor in an unlit view.
	for (const bool bUnlit : {false, true})
	{
		FSceneFixture::FRender Dark = R;
		if (bUnlit) Dark.ViewMode = VMI_Unlit;
		else Dark.FlagsOff = {TEXT("SkyLighting")};
		EXPECT_TRUE(Near(F.Render(Dark)[W / 2], FLinearColor(0, 0, 0))) << bUnlit;
	}
}

TEST(SceneRendererTest, BufferOverviewKeepsTheViewsShapeInEveryTile)
{
	// A white box whose front face is square on the picture; the overview's cells are wider than the view's shape,
	// so each tile fills its cell's width and leaves black bars above and below.
	FSceneFixture F;
	F.AddBox(FVector(400, 0, 0), FVector(2, 2, 2), MakeSurface(FLinearColor(1, 1, 1)));
	FSceneFixture::FRender R;
	R.ViewMode = VMI_VisualizeBuffer;
	const TArray<FLinearColor> Pixels = F.Render(R);
	// The base-colour tile, top left: the face's extent across and down.
	const int32 CellW = W / 3, CellH = H / 2;
	int32 MinX = CellW, MaxX = -1, MinY = CellH, MaxY = -1;
	for (int32 Y = 0; Y < CellH; ++Y)
		for (int32 X = 0; X < CellW; ++X)
			if (Pixels[Y * W + X].R > 0.5f)
			{
				MinX = FMath::Min(MinX, X); MaxX = FMath::Max(MaxX, X);
				MinY = FMath::Min(MinY, Y); MaxY = FMath::Max(MaxY, Y);
			}
	ASSERT_GE(MaxX, MinX);
	// A third of the face's 53 pixels either way, centred in the cell.
	EXPECT_NEAR(MaxX - MinX + 1, 53.3 / 3, 1.5);
	EXPECT_NEAR(MaxY - MinY + 1, 53.3 / 3, 1.5);
	EXPECT_NEAR((MinX + MaxX + 1) * 0.5, CellW * 0.5, 1.0);
	EXPECT_NEAR((MinY + MaxY + 1) * 0.5, CellH * 0.5, 1.0);
	// The normal tile, top middle, shows empty pixels as grey; its bars are black.
	EXPECT_TRUE(Near(Pixels[1 * W + W / 2], FLinearColor(0, 0, 0)));
	EXPECT_TRUE(Near(Pixels[(H / 2 - 2) * W + W / 2], FLinearColor(0, 0, 0)));
	EXPECT_TRUE(Near(Pixels[12 * W + W / 3 + 3], FLinearColor(0.5f, 0.5f, 0.5f)));
}
