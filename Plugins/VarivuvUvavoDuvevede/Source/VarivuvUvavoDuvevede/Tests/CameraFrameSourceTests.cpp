// The camera source: its sizes, its renders per tick, its projections, and its render target's life.
#include "CameraTestSupport.h"
#include "CoreGlobals.h"
#include "LegacyScreenPercentageDriver.h"
#include "Misc/CoreDelegates.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <limits>

namespace
{
// Places one camera at the origin and a box 500 units along X. Each test builds its own sources on
// that camera and moves time on with Engine.Step.
class CameraFrameSourceTest : public FCameraSceneTest
{
protected:
	void SetUp() override
	{
		FCameraSceneTest::SetUp();
		// A failed ASSERT in the base SetUp returns only from that function, so without this check
		// the lines below could use a scene that was never made.
		if (HasFatalFailure()) return;
		Camera = Scene->AddCamera(FVector(0, 0, 0));
		Scene->AddBox(FVector(500, 0, 0), FVector(100, 100, 100), Scene->MakeSurface(FLinearColor(0.8f, 0.2f, 0.1f)));
	}

	// The defaults describe a plain capture at full resolution with empty actor lists, so a test
	// names only what it varies. The camera may be null, which the tests of inert sources use.
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> MakeSource(UCameraComponent* InCamera, int32 Width = 320, int32 Height = 180,
		float ScreenPercentage = 100.f, ERenderChannel Channel = ERenderChannel::Default, float TargetFPS = 30.f)
	{
		return MakeShared<FCameraFrameSource, ESPMode::ThreadSafe>(InCamera, Width, Height, ScreenPercentage, Channel, nullptr, TargetFPS,
			TArray<AActor*>(), TArray<AActor*>());
	}

	// Belongs to an actor in the scene. Tests that destroy that actor must not read through this
	// pointer after a garbage collection.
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
	// Width and height fall back separately: 640 x 0 becomes 640 x 720. Percentages are held
	// between 5 and 100, so 150 gives 100 and 1 gives 5, while NaN gives 100. Odd sizes stay as
	// they are here.
	const FCase Cases[] = {
		{0, -5, 150.f, FIntPoint(1280, 720), 100.f},
		{640, 360, 1.f, FIntPoint(640, 360), 5.f},
		{640, 0, std::numeric_limits<float>::quiet_NaN(), FIntPoint(640, 720), 100.f},
		{1921, 1081, 50.f, FIntPoint(1921, 1081), 50.f},
		{320, 180, 99.f, FIntPoint(320, 180), 99.f},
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
		// Rendering at a lower resolution goes through the family's screen-percentage driver, at the used fraction.
		EXPECT_EQ(bool(Family->EngineShowFlags.ScreenPercentage), Case.UsedPercentage < 100.f);
		ISceneViewFamilyScreenPercentage* Driver = Family->GetScreenPercentageInterface();
		// The driver has to be there at 100 percent as well, where the show flag is off and the
		// fraction is 1; a request of 1 percent arrives as 0.05.
		ASSERT_NE(Driver, nullptr);
		EXPECT_FLOAT_EQ(Driver->GetPrimaryResolutionFraction_RenderThread(), Case.UsedPercentage * 0.01f);
	}
}

// TargetFPS must not influence how often the source renders, so the same counts are expected for
// no rate, a usual one and one far above the tick rate.
TEST_F(CameraFrameSourceTest, RendersFourTimesOnTheFirstTickThenOncePerTickWhateverTheFrameRate)
{
	for (float TargetFPS : {0.f, 30.f, 1000.f})
	{
		TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera, 320, 180, 100.f, ERenderChannel::Default, TargetFPS);
		// The counters are read as differences: each TakeNew gives what was added since the one
		// before.
		FRenderCommandCounter Renders(TEXT("RenderViewFamily"));
		FRenderCommandCounter Transitions(TEXT("TransitionTextureSRVState"));
		FRenderCommandCounter Clears(TEXT("ClearRenderTarget2D"));
		EXPECT_FALSE(Source->HasCPUFrame());
		EXPECT_FALSE(FrameTextureOf(*Source).IsValid());

		Engine.Step(1);
		EXPECT_EQ(Renders.TakeNew(), 4) << TargetFPS;
		// The four renders of the first tick share one transition, so the texture is handed over
		// once per tick and not once per render.
		EXPECT_EQ(Transitions.TakeNew(), 1);
		EXPECT_TRUE(Source->HasCPUFrame());
		ExpectOnlyReadBackFrames(*Source);
		TRefCountPtr<FRHITexture> Texture = FrameTextureOf(*Source);
		ASSERT_TRUE(Texture.IsValid());
		EXPECT_EQ(Texture->GetSizeXY(), FIntPoint(320, 180));

		// Discards the clears of the first tick, so the check below counts only the five steps
		// that follow.
		Clears.TakeNew();
		Engine.Step(5);
		EXPECT_EQ(Renders.TakeNew(), 5) << TargetFPS;
		EXPECT_EQ(Transitions.TakeNew(), 5);
		// Each capture starts from a cleared target.
		EXPECT_EQ(Clears.TakeNew(), 5);
	}
}

// Asking for the target creates it at once, and the first tick must adopt it instead of making a
// second one; otherwise a caller that took it early would hold a picture that never changes.
TEST_F(CameraFrameSourceTest, ARenderTargetAskedForBeforeTheFirstTickIsTheOneItDrawsInto)
{
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	UTextureRenderTarget2D* Early = Source->GetRenderTarget();
	ASSERT_NE(Early, nullptr);
	EXPECT_EQ(FIntPoint(Early->SizeX, Early->SizeY), FIntPoint(320, 180));
	EXPECT_EQ(Early->GetFormat(), PF_FloatRGBA);
	EXPECT_EQ(Early->TargetGamma, 2.2f);
	EXPECT_EQ(Early->ClearColor, FLinearColor(0, 0, 0, 0));
	// The target exists, but nothing has been drawn, so no frame is offered yet.
	EXPECT_FALSE(FrameTextureOf(*Source).IsValid());

	Engine.Step(2);
	EXPECT_EQ(Source->GetRenderTarget(), Early);
	TRefCountPtr<FRHITexture> Texture = FrameTextureOf(*Source);
	ASSERT_TRUE(Texture.IsValid());
	// Compares down to the RHI texture: the source delivers the target's own texture, not a copy.
	EXPECT_EQ(Texture.GetReference(), Early->GetRenderTargetResource()->GetRenderTargetTexture().GetReference());
}

// For perspective views M00 is 1 / tan(half the horizontal angle) and M11 is that times the aspect
// ratio, so 90 degrees at 320 x 180 gives 1 and 1.778.
TEST_F(CameraFrameSourceTest, ProjectionFollowsTheCameraKind)
{
	UCineCameraComponent* Cine = Scene->AddCineCamera(FVector(0, 0, 0));
	UCameraComponent* Ortho = Scene->AddCamera(FVector(0, 0, 0));
	Ortho->SetProjectionMode(ECameraProjectionMode::Orthographic);
	struct FCase
	{
		const char* Name;
		// Runs inside the loop, not when the table is built, because several cases alter the same
		// camera. It is called twice per case, so it must set values and never add to them.
		TFunction<UCameraComponent*()> Setup;
		float FOV;
		double M00, M11;
		bool bOrthographic;
	};
	const double Aspect = 320.0 / 180.0;
	// An anamorphic lens squeezes twice the sensor width into the picture: 2 × atan(2 × 24.89 / 70).
	const double AnamorphicHalfFOV = std::atan(2.0 * 24.89 / 70.0);
	const FCase Cases[] = {
		{"perspective 90", [&] { return Camera; }, 90.f, 1.0, Aspect, false},
		{"perspective 40", [&] {
			 Camera->SetFieldOfView(40.f);
			 return Camera;
		 }, 40.f, 1.0 / std::tan(UE_PI / 9.0), Aspect / std::tan(UE_PI / 9.0), false},
		{"cine 35 mm on 24.89 mm", [&] {
			 // Half the sensor over the focal length is 12.445 / 35 = 0.3556, which gives a full
			 // angle of 39.148 degrees and M00 = 35 / 12.445 = 2.8124.
			 Cine->CurrentFocalLength = 35.f;
			 Cine->Filmback.SensorWidth = 24.89f;
			 Cine->LensSettings.SqueezeFactor = 1.f;
			 return Cine;
		 }, 39.1479f, 2.8124, 2.8124 * Aspect, false},
		{"cine 35 mm, squeezed twice", [&] {
			 // Relies on the focal length and sensor width left by the case before, so these two
			 // cases must stay in this order. The angle widens to about 70.8 degrees.
			 Cine->LensSettings.SqueezeFactor = 2.f;
			 return Cine;
		 }, float(AnamorphicHalfFOV * 360.0 / UE_PI), 1.0 / std::tan(AnamorphicHalfFOV), Aspect / std::tan(AnamorphicHalfFOV), false},
		{"cine without a focal length", [&] {
			 // With no focal length to derive an angle from, the field of view set on the
			 // component is used: half of 60 degrees gives M00 = 1.732.
			 Cine->CurrentFocalLength = 0.f;
			 Cine->SetFieldOfView(60.f);
			 return Cine;
		 }, 60.f, 1.0 / std::tan(UE_PI / 6.0), Aspect / std::tan(UE_PI / 6.0), false},
		{"orthographic 0 wide", [&] {
			 // A width of 0 must not lead to a division by zero; both scales are expected to be 1,
			 // without the aspect ratio.
			 Ortho->SetOrthoWidth(0.f);
			 return Ortho;
		 }, 90.f, 1.0, 1.0, true},
		{"orthographic 1000 wide", [&] {
			 // The scale is 2 / width, so 500 units to the side reach the edge of the picture.
			 Ortho->SetOrthoWidth(1000.f);
			 return Ortho;
		 }, 90.f, 1.0 / 500.0, Aspect / 500.0, true},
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
		// Reversed-Z infinite perspective from the near clipping plane, or the orthographic slab; nothing else set.
		FMatrix Expected(FPlane(Case.M00, 0, 0, 0), FPlane(0, Case.M11, 0, 0), FPlane(0, 0, 0, 1), FPlane(0, 0, GNearClippingPlane, 0));
		// Orthographic depth is 1 - z / 262144, so it too is reversed: 1 at z = 0, falling to 0 at
		// 262144 units.
		if (Case.bOrthographic) Expected = FMatrix(FPlane(Case.M00, 0, 0, 0), FPlane(0, Case.M11, 0, 0), FPlane(0, 0, -1.0 / 262144.0, 0), FPlane(0, 0, 1, 1));
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Column = 0; Column < 4; ++Column)
			{
				// The tolerance is relative, one part in ten thousand, with a floor of 1e-7 so
				// that entries expected to be zero can be compared as well.
				EXPECT_NEAR(Projection.M[Row][Column], Expected.M[Row][Column], 1e-4 * FMath::Max(std::abs(Expected.M[Row][Column]), 1e-3))
					<< Row << "," << Column;
			}
		}
		EXPECT_EQ(View->UnscaledViewRect, FIntRect(0, 0, 320, 180));
		EXPECT_EQ(View->UnconstrainedViewRect, FIntRect(0, 0, 320, 180));
		EXPECT_TRUE(View->bExcludeFromSceneTextureExtents);
		EXPECT_EQ(View->ViewActor, Case.Setup()->GetOwner());
	}
}

TEST_F(CameraFrameSourceTest, ThePictureTurnsWithTheCamera)
{
	// Things placed ahead of the camera, to its right and above it in the camera's own axes must land there in the
	// picture whichever way the camera is turned: at 500 units ahead, 150 to the right is 0.3 of the half width
	// (x = 208) and 100 up is 0.2 of the half width above the centre (y = 58), with the 90° view of a 320 × 180
	// picture.
	struct FCase
	{
		const char* Name;
		FRotator Rotation;
	};
	// Each axis is turned alone first, so a failure points at one angle; the last case also
	// depends on the order in which the three are combined.
	const FCase Cases[] = {
		{"yaw 90", FRotator(0, 90, 0)},
		{"yaw -135", FRotator(0, -135, 0)},
		{"pitch down 50", FRotator(-50, 0, 0)},
		{"pitch up 35", FRotator(35, 0, 0)},
		{"roll 90", FRotator(0, 0, 90)},
		{"roll -40", FRotator(0, 0, -40)},
		{"all three", FRotator(20, 30, 60)},
	};
	// Far from the fixture's box, which can then never stand in front of these.
	const FVector Location(4000, 3000, 800);
	UMaterial* RightMark = Scene->MakeSurface(FLinearColor(0.9f, 0.1f, 0.1f));
	UMaterial* UpMark = Scene->MakeSurface(FLinearColor(0.1f, 0.9f, 0.1f));
	// Blue is left out because both marks have the same blue; red and green are enough to tell
	// them apart.
	auto Near = [](const FLinearColor& A, const FLinearColor& B) { return std::abs(A.R - B.R) < 0.02f && std::abs(A.G - B.G) < 0.02f; };
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UCameraComponent* Turned = Scene->AddCamera(Location, Case.Rotation);
		const FVector Ahead = Location + Case.Rotation.RotateVector(FVector(500, 0, 0));
		const FVector Right = Location + Case.Rotation.RotateVector(FVector(500, 150, 0));
		const FVector Up = Location + Case.Rotation.RotateVector(FVector(500, 0, 100));

		// Base colour is free of lighting, so the texels can be compared directly with the colours
		// given to the surfaces.
		TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Turned, 320, 180, 100.f, ERenderChannel::BaseColor);
		TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = FCameraFrameSourceTestAccess::BuildFamily(*Source);
		ASSERT_TRUE(Family);
		FSceneView* View = FCameraFrameSourceTestAccess::BuildView(*Source, *Family);
		ASSERT_NE(View, nullptr);
		EXPECT_TRUE(View->ViewMatrices.GetViewOrigin().Equals(Location, 0.01));
		// To the right, 150 / 500 x 160 = 48 pixels, so 160 becomes 208. Upwards, 100 / 500 x 160
		// = 32 pixels, and as rows count downwards 90 becomes 58.
		for (const auto& [Point, Pixel] : {TPair<FVector, FVector2D>(Ahead, FVector2D(160, 90)), TPair<FVector, FVector2D>(Right, FVector2D(208, 90)),
				 TPair<FVector, FVector2D>(Up, FVector2D(160, 58))})
		{
			FVector2D Got;
			ASSERT_TRUE(View->WorldToPixel(Point, Got));
			EXPECT_NEAR(Got.X, Pixel.X, 0.05);
			EXPECT_NEAR(Got.Y, Pixel.Y, 0.05);
		}

		// The same in the rendered picture: two small boxes, and nothing at their mirror images.
		AStaticMeshActor* RightBox = Scene->AddBox(Right, FVector(30, 30, 30), RightMark);
		AStaticMeshActor* UpBox = Scene->AddBox(Up, FVector(30, 30, 30), UpMark);
		Engine.Step(2);
		const TArray<FLinearColor> Texels = ReadRenderTarget(Source->GetRenderTarget());
		ASSERT_EQ(Texels.Num(), 320 * 180);
		EXPECT_TRUE(Near(TexelAt(Texels, 320, 208, 90), FLinearColor(0.9f, 0.1f, 0.1f)));
		EXPECT_TRUE(Near(TexelAt(Texels, 320, 160, 58), FLinearColor(0.1f, 0.9f, 0.1f)));
		// 112 is 160 - 48 and 122 is 90 + 32: a picture flipped along either axis would show a
		// mark here.
		EXPECT_FALSE(Near(TexelAt(Texels, 320, 112, 90), FLinearColor(0.9f, 0.1f, 0.1f)));
		EXPECT_FALSE(Near(TexelAt(Texels, 320, 160, 122), FLinearColor(0.1f, 0.9f, 0.1f)));
		// All cases share one location, so boxes left behind could appear in the views of later
		// rotations.
		RightBox->Destroy();
		UpBox->Destroy();
	}
}

TEST_F(CameraFrameSourceTest, OnlyAValidCameraSwitchesTheOnScreenMessagesOff)
{
	// This flag is global to the process and any source on a valid camera clears it, so the test
	// sets its own starting value and puts it back at the end.
	GAreScreenMessagesEnabled = true;
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Inert = MakeSource(nullptr);
	EXPECT_TRUE(GAreScreenMessagesEnabled);
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	EXPECT_FALSE(GAreScreenMessagesEnabled);
	// Nothing switches them back on.
	Source.Reset();
	EXPECT_FALSE(GAreScreenMessagesEnabled);
	GAreScreenMessagesEnabled = true;
}

TEST_F(CameraFrameSourceTest, EveryCaptureGivesTheViewStateItsLumenScene)
{
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	Engine.Step(3);
	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = FCameraFrameSourceTestAccess::BuildFamily(*Source);
	// The family runs on the world's game time, updated in real time.
	EXPECT_EQ(Family->GetTime().GetWorldTimeSeconds(), World->GetTimeSeconds());
	EXPECT_GT(Family->GetTime().GetWorldTimeSeconds(), 0.0);
	EXPECT_TRUE(Family->bRealtimeUpdate);
	FSceneView* View = FCameraFrameSourceTestAccess::BuildView(*Source, *Family);
	ASSERT_NE(View->State, nullptr);
	const TArray<FSceneViewStateInterface::FLumenSceneDataRecord> Calls = View->State->GetLumenSceneDataCalls();
	// Three ticks give three records even though the first tick renders four times: the call
	// belongs to the capture, not to each render. Building the family and view by hand above adds
	// none.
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
	// Holding a reference keeps this texture alive, so the later comparison cannot match a new
	// texture at a reused address.
	TRefCountPtr<FRHITexture> Before = FrameTextureOf(*Source);
	ASSERT_TRUE(Before.IsValid());

	Camera->GetOwner()->Destroy();
	// Really frees the destroyed camera, so the source has to notice that its reference is gone
	// instead of reading a dead object.
	CollectGarbage();
	FRenderCommandCounter Renders(TEXT("RenderViewFamily"));
	Engine.Step(5);
	EXPECT_EQ(Renders.TakeNew(), 0);
	TRefCountPtr<FRHITexture> After = FrameTextureOf(*Source);
	EXPECT_EQ(After.GetReference(), Before.GetReference());
	// The frozen picture still holds what the camera saw last, not the clear colour.
	const TArray<FLinearColor> Texels = ReadRenderTarget(Source->GetRenderTarget());
	ASSERT_EQ(Texels.Num(), 320 * 180);
	EXPECT_NE(TexelAt(Texels, 320, 160, 90), FLinearColor(0, 0, 0, 0));
}

TEST_F(CameraFrameSourceTest, AnInvalidCameraGivesAnInertSource)
{
	// No collection runs before MakeSource, so the pointer still leads to an object, but one
	// already marked as destroyed. The source must reject that just as it rejects null.
	Camera->GetOwner()->Destroy();
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Gone = MakeSource(Camera, 0, 0);
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Null = MakeSource(nullptr);
	FRenderCommandCounter Renders(TEXT("RenderViewFamily"));
	Engine.Step(3);
	EXPECT_EQ(Renders.TakeNew(), 0);
	for (FCameraFrameSource* Source : {Gone.Get(), Null.Get()})
	{
		EXPECT_FALSE(FrameTextureOf(*Source).IsValid());
		ExpectOnlyReadBackFrames(*Source);
		// Even an inert source gives out a render target, so callers get a target although it is
		// never drawn.
		EXPECT_NE(Source->GetRenderTarget(), nullptr);
	}
	// The default size is settled without a usable camera too.
	EXPECT_EQ(Gone->GetFrameSize(), FIntPoint(1280, 720));
}

TEST_F(CameraFrameSourceTest, ItsRenderTargetGoesToTheCollectorWithTheSource)
{
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source = MakeSource(Camera);
	Engine.Step(2);
	// A weak pointer, so that the test itself does not keep the target alive.
	TWeakObjectPtr<UTextureRenderTarget2D> Target = Source->GetRenderTarget();
	CollectGarbage();
	EXPECT_TRUE(Target.IsValid());
	// Being rooted is what carries the target through the collection above.
	EXPECT_TRUE(Target->IsRooted());

	Source.Reset();
	// Releasing the source only gives the target up; it disappears with the next collection, so
	// this call is needed before the check.
	CollectGarbage();
	EXPECT_FALSE(Target.IsValid());
}
