// The camera source: its sizes, its renders per tick, its projections, and its render target's life.
#include "CameraTestSupport.h"
#include "Misc/CoreDelegates.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <limits>

namespace
{
class CameraFrameSourceTest : public FCameraSceneTest
{
protected:
	void SetUp() override
	{
		FCameraSceneTest::SetUp();
		// A fatal failure in the base SetUp returns only from that function, so it is checked here
		// before Scene is used.
		if (HasFatalFailure()) return;
		Camera = Scene->AddCamera(FVector(0, 0, 0));
		Scene->AddBox(FVector(500, 0, 0), FVector(100, 100, 100), Scene->MakeSurface(FLinearColor(0.8f, 0.2f, 0.1f)));
	}

	// The defaults describe a plain 320 x 180 source at full resolution with no actor lists, so
	// each test names only what it varies.
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> MakeSource(UCameraComponent* InCamera, int32 Width = 320, int32 Height = 180,
		float ScreenPercentage = 100.f, ERenderChannel Channel = ERenderChannel::Default, float TargetFPS = 30.f)
	{
		return MakeShared<FCameraFrameSource, ESPMode::ThreadSafe>(InCamera, Width, Height, ScreenPercentage, Channel, nullptr, TargetFPS,
			TArray<AActor*>(), TArray<AActor*>());
	}

	UCameraComponent* Camera = nullptr;
};
} // namespace

TEST_F(CameraFrameSourceTest, SizesAndScreenPercentageFollowTheirDefaultsAndClamp)
{
	struct FCase
	{
		int32 Width, Height;
		float ScreenPercentage;
		FIntPoint Size;
		float UsedPercentage;
	};
	// Width and height fall back separately: 640 x 0 becomes 640 x 720. The percentage is held
	// between 5 and 100, and NaN becomes 100. Odd sizes such as 1921 x 1081 are kept, with no
	// rounding to even.
	const FCase Cases[] = {
		{0, -5, 150.f, FIntPoint(1280, 720), 100.f},
		{640, 360, 1.f, FIntPoint(640, 360), 5.f},
		{640, 0, std::numeric_limits<float>::quiet_NaN(), FIntPoint(640, 720), 100.f},
		{1921, 1081, 50.f, FIntPoint(1921, 1081), 50.f},
	};
	for (const FCase& Case : Cases)
	{
		TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera, Case.Width, Case.Height, Case.ScreenPercentage);
		SCOPED_TRACE(testing::Message() << Case.Width << "x" << Case.Height << " at " << Case.ScreenPercentage);
		EXPECT_EQ(Source->GetFrameSize(), Case.Size);
		EXPECT_EQ(Source->GetTextureSize(), Case.Size);
		EXPECT_EQ(Source->GetCaptureRect(), FIntRect(FIntPoint(0, 0), Case.Size));
		EXPECT_EQ(Source->GetScreenPercentage(), Case.UsedPercentage);
		EXPECT_EQ(Source->GetPixelFormat(), PF_FloatRGBA);
		EXPECT_FALSE(Source->IsFinalColor());

		TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = FCameraFrameSourceTestAccess::BuildFamily(*Source);
		ASSERT_TRUE(Family);
		// Rendering at a lower resolution goes through the family's screen-percentage driver.
		EXPECT_EQ(bool(Family->EngineShowFlags.ScreenPercentage), Case.UsedPercentage < 100.f);
		EXPECT_NE(Family->GetScreenPercentageInterface(), nullptr);
	}
}

TEST_F(CameraFrameSourceTest, RendersFourTimesOnTheFirstTickThenOncePerTickWhateverTheFrameRate)
{
	for (float TargetFPS : {0.f, 30.f, 1000.f})
	{
		TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera, 320, 180, 100.f, ERenderChannel::Default, TargetFPS);
		// The counters are created after the source and before the first tick, so they cover ticks
		// only. TakeNew gives what has come since the last call, which is why the second check
		// expects 5 and not 9.
		FRenderCommandCounter Renders(TEXT("RenderViewFamily"));
		FRenderCommandCounter Transitions(TEXT("TransitionTextureSRVState"));
		EXPECT_FALSE(Source->HasCPUFrame());
		EXPECT_FALSE(FrameTextureOf(*Source).IsValid());

		Engine.Step(1);
		EXPECT_EQ(Renders.TakeNew(), 4) << TargetFPS;
		// The four renders of the first tick are followed by a single transition, so transitions
		// count ticks and not renders.
		EXPECT_EQ(Transitions.TakeNew(), 1);
		EXPECT_TRUE(Source->HasCPUFrame());
		TRefCountPtr<FRHITexture> Texture = FrameTextureOf(*Source);
		ASSERT_TRUE(Texture.IsValid());
		EXPECT_EQ(Texture->GetSizeXY(), FIntPoint(320, 180));

		Engine.Step(5);
		EXPECT_EQ(Renders.TakeNew(), 5) << TargetFPS;
		EXPECT_EQ(Transitions.TakeNew(), 5);
	}
}

TEST_F(CameraFrameSourceTest, ARenderTargetAskedForBeforeTheFirstTickIsTheOneItDrawsInto)
{
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	UTextureRenderTarget2D* Early = Source->GetRenderTarget();
	ASSERT_NE(Early, nullptr);
	EXPECT_EQ(FIntPoint(Early->SizeX, Early->SizeY), FIntPoint(320, 180));
	EXPECT_EQ(Early->GetFormat(), PF_FloatRGBA);
	EXPECT_EQ(Early->TargetGamma, 2.2f);
	EXPECT_EQ(Early->ClearColor, FLinearColor(0, 0, 0, 0));
	// Asking for the target creates it but draws nothing, so there is no frame texture until a
	// tick has run.
	EXPECT_FALSE(FrameTextureOf(*Source).IsValid());

	Engine.Step(2);
	EXPECT_EQ(Source->GetRenderTarget(), Early);
	TRefCountPtr<FRHITexture> Texture = FrameTextureOf(*Source);
	ASSERT_TRUE(Texture.IsValid());
	// The texture handed on as the frame is the target's own, not a copy of it.
	EXPECT_EQ(Texture.GetReference(), Early->GetRenderTargetResource()->GetRenderTargetTexture().GetReference());
}

TEST_F(CameraFrameSourceTest, ProjectionFollowsTheCameraKind)
{
	UCineCameraComponent* Cine = Scene->AddCineCamera(FVector(0, 0, 0));
	UCameraComponent* Ortho = Scene->AddCamera(FVector(0, 0, 0));
	Ortho->SetProjectionMode(ECameraProjectionMode::Orthographic);
	struct FCase
	{
		const char* Name;
		// Runs when its case is reached, not when the table is built, because the two cine cases
		// and the two orthographic cases each change one shared camera. The loop calls it twice
		// per case, so it must give the same result when repeated.
		TFunction<UCameraComponent*()> Setup;
		float FOV;
		double M00, M11;
	};
	const double Aspect = 320.0 / 180.0;
	const FCase Cases[] = {
		{"perspective 90", [&] { return Camera; }, 90.f, 1.0, Aspect},
		{"cine 35 mm on 24.89 mm", [&] {
			 Cine->CurrentFocalLength = 35.f;
			 Cine->Filmback.SensorWidth = 24.89f;
			 Cine->LensSettings.SqueezeFactor = 1.f;
			 return Cine;
		 }, 39.1479f, 2.8124, 2.8124 * Aspect},
		{"cine without a focal length", [&] {
			 Cine->CurrentFocalLength = 0.f;
			 Cine->SetFieldOfView(60.f);
			 return Cine;
		 }, 60.f, 1.0 / std::tan(UE_PI / 6.0), Aspect / std::tan(UE_PI / 6.0)},
		{"orthographic 0 wide", [&] {
			 Ortho->SetOrthoWidth(0.f);
			 return Ortho;
		 }, 90.f, 1.0, 1.0},
		{"orthographic 1000 wide", [&] {
			 Ortho->SetOrthoWidth(1000.f);
			 return Ortho;
		 }, 90.f, 1.0 / 500.0, Aspect / 500.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Case.Setup());
		TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = FCameraFrameSourceTestAccess::BuildFamily(*Source);
		ASSERT_TRUE(Family);
		FSceneView* View = FCameraFrameSourceTestAccess::BuildView(*Source, *Family);
		ASSERT_NE(View, nullptr);
		const FMatrix& Projection = View->ViewMatrices.GetProjectionMatrix();
		EXPECT_NEAR(View->FOV, Case.FOV, 0.01);
		EXPECT_NEAR(Projection.M[0][0], Case.M00, 0.001);
		EXPECT_NEAR(Projection.M[1][1], Case.M11, 0.001);
		EXPECT_EQ(View->UnscaledViewRect, FIntRect(0, 0, 320, 180));
		EXPECT_TRUE(View->bExcludeFromSceneTextureExtents);
		EXPECT_EQ(View->ViewActor, Case.Setup()->GetOwner());
	}
}

TEST_F(CameraFrameSourceTest, EveryCaptureGivesTheViewStateItsLumenScene)
{
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	Engine.Step(3);
	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = FCameraFrameSourceTestAccess::BuildFamily(*Source);
	FSceneView* View = FCameraFrameSourceTestAccess::BuildView(*Source, *Family);
	ASSERT_NE(View->State, nullptr);
	const TArray<FSceneViewStateInterface::FLumenSceneDataRecord> Calls = View->State->GetLumenSceneDataCalls();
	// Three ticks give three records although the first tick renders four times, so the call is
	// made once per capture and not once per render.
	ASSERT_EQ(Calls.Num(), 3);
	for (const FSceneViewStateInterface::FLumenSceneDataRecord& Call : Calls)
	{
		EXPECT_EQ(Call.Scene, World->Scene);
		EXPECT_EQ(Call.SurfaceCacheResolution, 1.0f);
	}
}

TEST_F(CameraFrameSourceTest, ACameraWhoseOwnerIsDestroyedFreezesOnItsLastPicture)
{
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	Engine.Step(2);
	TRefCountPtr<FRHITexture> Before = FrameTextureOf(*Source);
	ASSERT_TRUE(Before.IsValid());

	Camera->GetOwner()->Destroy();
	// Destroy only marks the actor; the collection then really removes it, so the source must
	// notice that its camera is gone before using it.
	CollectGarbage();
	FRenderCommandCounter Renders(TEXT("RenderViewFamily"));
	Engine.Step(5);
	EXPECT_EQ(Renders.TakeNew(), 0);
	EXPECT_TRUE(Source->HasCPUFrame());
	TRefCountPtr<FRHITexture> After = FrameTextureOf(*Source);
	// The same texture object is still handed out, so whoever reads the source keeps getting the
	// last picture.
	EXPECT_EQ(After.GetReference(), Before.GetReference());
}

TEST_F(CameraFrameSourceTest, AnInvalidCameraGivesAnInertSource)
{
	// No collection runs before the source is made, so Camera is still a readable pointer to an
	// object that is no longer valid. That is a different case from the null camera below.
	Camera->GetOwner()->Destroy();
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Gone = MakeSource(Camera, 0, 0);
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Null = MakeSource(nullptr);
	FRenderCommandCounter Renders(TEXT("RenderViewFamily"));
	Engine.Step(3);
	EXPECT_EQ(Renders.TakeNew(), 0);
	for (FCameraFrameSource* Source : {Gone.Get(), Null.Get()})
	{
		EXPECT_FALSE(Source->HasCPUFrame());
		EXPECT_FALSE(FrameTextureOf(*Source).IsValid());
		// Even a source that never renders hands out a target, so callers need no special case for
		// it.
		EXPECT_NE(Source->GetRenderTarget(), nullptr);
	}
	// The size defaults are applied even though the camera is invalid.
	EXPECT_EQ(Gone->GetFrameSize(), FIntPoint(1280, 720));
}

TEST_F(CameraFrameSourceTest, ItsRenderTargetGoesToTheCollectorWithTheSource)
{
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	Engine.Step(2);
	// A weak pointer does not keep the target alive, so it shows whether anything else does.
	TWeakObjectPtr<UTextureRenderTarget2D> Target = Source->GetRenderTarget();
	CollectGarbage();
	EXPECT_TRUE(Target.IsValid());
	// Being rooted is what carries the target through the collection above, since no other object
	// here is shown to hold it.
	EXPECT_TRUE(Target->IsRooted());

	// Releasing the last reference to the source must also unroot the target, or the next
	// collection would leave it in memory.
	Source.Reset();
	CollectGarbage();
	EXPECT_FALSE(Target.IsValid());
}
