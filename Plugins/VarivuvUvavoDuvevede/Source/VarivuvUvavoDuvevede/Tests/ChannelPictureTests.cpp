// What the channels' pictures show, by pixels: depth, stencil and packed material decoded from the recorded frames,
// the material buffers, the 2D boxes, and the show-only and hidden actors.
#include "CameraTestSupport.h"
#include "Components/BoxComponent.h"
#include "GameFramework/WorldSettings.h"
#include "RuntimeFrameGrabber.h"

#include <cmath>

namespace
{
constexpr int32 Width = 320;
constexpr int32 Height = 180;
// Where the test scene's boxes are seen: the marked box straight ahead, the plain one to its right.
const FIntPoint MarkedPixel(160, 90);
const FIntPoint PlainPixel(210, 90);
const FIntPoint SkyPixel(5, 5);

class ChannelPictureTest : public FCameraSceneTest
{
protected:
	void SetUp() override
	{
		FCameraSceneTest::SetUp();
		if (HasFatalFailure()) return;
		Camera = Scene->AddCamera(FVector(0, 0, 0));
		// Front faces at 4.5 m and 9.5 m.
		Marked = Scene->AddBox(FVector(500, 0, 0), FVector(100, 100, 100), Scene->MakeSurface(FLinearColor(0.8f, 0.2f, 0.1f), 0.25f, 0.75f, 0.5f), 3);
		Plain = Scene->AddBox(FVector(1000, 300, 0), FVector(100, 100, 100), Scene->MakeSurface(FLinearColor(0.1f, 0.2f, 0.9f), 0.f, 0.5f, 1.f));
	}

	// The frames a recording of the camera would hold, BGRA as the encoder receives them.
	FCapturedVideoFrame Record(ERenderChannel Channel, const TArray<AActor*>& ShowOnly = {}, const TArray<AActor*>& Hidden = {})
	{
		Source = MakeShared<FCameraFrameSource, ESPMode::ThreadSafe>(Camera, Width, Height, 100.f, Channel, nullptr, 60.f, ShowOnly, Hidden);
		TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber = MakeShared<FRuntimeFrameGrabber, ESPMode::ThreadSafe>(Source, 60);
		Grabber->Start(false);
		FCapturedVideoFrame Last;
		FCapturedVideoFrame Frame;
		Engine.StepUntil([&] {
			while (Grabber->PopFrame(Frame)) Last = MoveTemp(Frame);
			return Last.Pixels.Num() > 0;
		}, 30);
		Grabber->Stop();
		return Last;
	}
	// The render target's linear colours after a few captures.
	TArray<FLinearColor> Render(ERenderChannel Channel)
	{
		Source = MakeShared<FCameraFrameSource, ESPMode::ThreadSafe>(Camera, Width, Height, 100.f, Channel, nullptr, 60.f, TArray<AActor*>(), TArray<AActor*>());
		Engine.Step(2);
		return ReadRenderTarget(Source->GetRenderTarget());
	}

	// The boxes channel's render target after a few captures, over the custom material's picture when one is given.
	TArray<FLinearColor> RenderBoxes(UMaterialInterface* CustomMaterial = nullptr)
	{
		Source = MakeShared<FCameraFrameSource, ESPMode::ThreadSafe>(Camera, Width, Height, 100.f, ERenderChannel::BoundingBox2D, CustomMaterial,
			60.f, TArray<AActor*>(), TArray<AActor*>());
		Engine.Step(2);
		return ReadRenderTarget(Source->GetRenderTarget());
	}

	static FColor At(const FCapturedVideoFrame& Frame, FIntPoint P) { return PixelAt(Frame.Pixels, Frame.Width, P.X, P.Y); }

	// The colour of an address, as the boxes pick it: bright and saturated.
	static FLinearColor BoxColourOf(const AActor* Actor)
	{
		uint32 H = uint32(UPTRINT(Actor) >> 4);
		H ^= H >> 16;
		H *= 0x85ebca6bu;
		H ^= H >> 13;
		H *= 0xc2b2ae35u;
		H ^= H >> 16;
		const uint8 S = uint8(180 + (H >> 8) % 76), V = uint8(200 + (H >> 16) % 56);
		EXPECT_GE(S, 180);
		EXPECT_GE(V, 200);
		return FLinearColor::MakeFromHSV8(uint8(H % 256), S, V);
	}
	static bool IsColour(const TArray<FLinearColor>& Texels, int32 X, int32 Y, const FLinearColor& C)
	{
		const FLinearColor T = TexelAt(Texels, Width, X, Y);
		return std::abs(T.R - C.R) < 0.02f && std::abs(T.G - C.G) < 0.02f && std::abs(T.B - C.B) < 0.02f;
	}
	// The pixels of the box around a cube of Size (world units) straight ahead whose near face is Distance away.
	static FIntRect BoxAround(double Distance, double Size)
	{
		const double Half = Size / 2.0 / Distance * 160.0;
		return FIntRect(FMath::RoundToInt(160.0 - Half), FMath::RoundToInt(90.0 - Half), FMath::RoundToInt(160.0 + Half), FMath::RoundToInt(90.0 + Half));
	}
	// The four sides of a box in the colour, at their middles.
	static void ExpectBox(const TArray<FLinearColor>& Texels, const FIntRect& Box, const FLinearColor& C)
	{
		const int32 MidX = (Box.Min.X + Box.Max.X) / 2, MidY = (Box.Min.Y + Box.Max.Y) / 2;
		EXPECT_TRUE(IsColour(Texels, Box.Min.X, MidY, C)) << "left " << Box.Min.X;
		EXPECT_TRUE(IsColour(Texels, Box.Max.X, MidY, C)) << "right " << Box.Max.X;
		EXPECT_TRUE(IsColour(Texels, MidX, Box.Min.Y, C)) << "top " << Box.Min.Y;
		EXPECT_TRUE(IsColour(Texels, MidX, Box.Max.Y, C)) << "bottom " << Box.Max.Y;
	}

	UCameraComponent* Camera = nullptr;
	AStaticMeshActor* Marked = nullptr;
	AStaticMeshActor* Plain = nullptr;
	TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Source;
};

void ExpectNear(const FColor& Actual, const FColor& Expected, int32 Tolerance = 1)
{
	EXPECT_NEAR(Actual.R, Expected.R, Tolerance) << Actual.ToString().ToUtf8();
	EXPECT_NEAR(Actual.G, Expected.G, Tolerance) << Actual.ToString().ToUtf8();
	EXPECT_NEAR(Actual.B, Expected.B, Tolerance) << Actual.ToString().ToUtf8();
}
} // namespace

TEST_F(ChannelPictureTest, DepthDecodesToTheDistanceInMetres)
{
	// Ten steps per metre, in the world's own scale: 450 and 950 units are 4.5 m and 9.5 m at 100 units per metre,
	// 9 m and 19 m at 50. The sky is beyond the range.
	for (const float WorldToMeters : {100.f, 50.f})
	{
		SCOPED_TRACE(WorldToMeters);
		World->GetWorldSettings()->WorldToMeters = WorldToMeters;
		const FCapturedVideoFrame Frame = Record(ERenderChannel::SceneDepth);
		ASSERT_EQ(Frame.Pixels.Num(), Width * Height * 4);
		const uint8 Near = uint8(FMath::RoundToInt(4500.0 / WorldToMeters)), Far = uint8(FMath::RoundToInt(9500.0 / WorldToMeters));
		ExpectNear(At(Frame, MarkedPixel), FColor(Near, Near, Near));
		ExpectNear(At(Frame, PlainPixel), FColor(Far, Far, Far));
		ExpectNear(At(Frame, SkyPixel), FColor(255, 255, 255));
	}
}

TEST_F(ChannelPictureTest, MaterialChannelsPackTheirValuesIntoTheRecordedFrames)
{
	struct FCase
	{
		const char* Name;
		ERenderChannel Channel;
		FColor Marked, Plain, Sky;
		// The render target keeps what a video drops: the packed picture's occlusion, 1 where there is none.
		TOptional<float> MarkedAlpha;
	};
	const FCase Cases[] = {
		// Stencil 3: R is the value, G and B set it apart from its neighbours; unmarked things and the sky are black.
		{"object mask", ERenderChannel::ObjectMask, FColor(3, 35, 197), FColor(0, 0, 0), FColor(0, 0, 0), {}},
		// Metallic, roughness and specular as bytes: 0.25, 0.75, 0.5 and 0, 0.5, 1; no surface in the sky.
		{"packed material", ERenderChannel::PackedMRSA, FColor(64, 191, 128), FColor(0, 128, 255), FColor(0, 0, 0), 1.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FCapturedVideoFrame Frame = Record(Case.Channel);
		ASSERT_GT(Frame.Pixels.Num(), 0);
		ExpectNear(At(Frame, MarkedPixel), Case.Marked);
		ExpectNear(At(Frame, PlainPixel), Case.Plain);
		ExpectNear(At(Frame, SkyPixel), Case.Sky);
		if (Case.MarkedAlpha.IsSet())
		{
			const TArray<FLinearColor> Texels = ReadRenderTarget(Source->GetRenderTarget());
			EXPECT_NEAR(TexelAt(Texels, Width, MarkedPixel.X, MarkedPixel.Y).A, Case.MarkedAlpha.GetValue(), 0.01f);
		}
	}
}

TEST_F(ChannelPictureTest, BufferChannelsShowTheMaterialInputs)
{
	struct FCase
	{
		ERenderChannel Channel;
		FLinearColor Marked, Plain;
	};
	const FCase Cases[] = {
		{ERenderChannel::BaseColor, FLinearColor(0.8f, 0.2f, 0.1f), FLinearColor(0.1f, 0.2f, 0.9f)},
		// The front faces look back at the camera: normal -X, shown as n × 0.5 + 0.5.
		{ERenderChannel::WorldNormal, FLinearColor(0.f, 0.5f, 0.5f), FLinearColor(0.f, 0.5f, 0.5f)},
		{ERenderChannel::Metallic, FLinearColor(0.25f, 0.25f, 0.25f), FLinearColor(0.f, 0.f, 0.f)},
		{ERenderChannel::Roughness, FLinearColor(0.75f, 0.75f, 0.75f), FLinearColor(0.5f, 0.5f, 0.5f)},
		{ERenderChannel::Specular, FLinearColor(0.5f, 0.5f, 0.5f), FLinearColor(1.f, 1.f, 1.f)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(int32(Case.Channel));
		const TArray<FLinearColor> Texels = Render(Case.Channel);
		ASSERT_EQ(Texels.Num(), Width * Height);
		for (const auto& [Pixel, Expected] : {TPair<FIntPoint, FLinearColor>(MarkedPixel, Case.Marked), TPair<FIntPoint, FLinearColor>(PlainPixel, Case.Plain)})
		{
			const FLinearColor Got = TexelAt(Texels, Width, Pixel.X, Pixel.Y);
			EXPECT_NEAR(Got.R, Expected.R, 0.01f);
			EXPECT_NEAR(Got.G, Expected.G, 0.01f);
			EXPECT_NEAR(Got.B, Expected.B, 0.01f);
		}
	}
}

TEST_F(ChannelPictureTest, ShowOnlyAndHiddenActorsChooseWhatIsDrawn)
{
	AStaticMeshActor* Gone = Scene->AddBox(FVector(2000, -600, 0), FVector(100, 100, 100), nullptr);
	// A collision shape hidden in game has no scene proxy; walking it must not fail.
	UBoxComponent* Collision = NewObject<UBoxComponent>(Marked);
	Collision->SetupAttachment(Marked->GetRootComponent());
	Collision->SetHiddenInGame(true);
	Collision->RegisterComponent();
	ASSERT_EQ(Collision->SceneProxy, nullptr);
	Gone->Destroy();

	struct FCase
	{
		const char* Name;
		TArray<AActor*> ShowOnly, Hidden;
		bool bMarked, bPlain;
	};
	const FCase Cases[] = {
		{"no lists", {}, {}, true, true},
		{"hidden", {}, {Marked}, false, true},
		{"show only", {Plain}, {}, false, true},
		{"hidden wins over show only", {Marked, Plain}, {Marked}, false, true},
		{"show only, all destroyed", {Gone}, {}, false, false},
		{"nulls are left out", {nullptr}, {nullptr}, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FCapturedVideoFrame Frame = Record(ERenderChannel::BaseColor, Case.ShowOnly, Case.Hidden);
		ASSERT_GT(Frame.Pixels.Num(), 0);
		const FColor Sky = At(Frame, SkyPixel);
		EXPECT_EQ(At(Frame, MarkedPixel) != Sky, Case.bMarked);
		EXPECT_EQ(At(Frame, PlainPixel) != Sky, Case.bPlain);
	}
}

TEST_F(ChannelPictureTest, BoxesFrameTheMarkedActorsInTheirOwnColour)
{
	// Marked too, but straddling the camera plane: no box.
	AStaticMeshActor* Straddler = Scene->AddBox(FVector(0, -400, 0), FVector(400, 100, 100), nullptr, 5);
	// Marked, with their back faces on the camera plane and half a unit behind it: no box either.
	AStaticMeshActor* OnPlane = Scene->AddBox(FVector(50, 300, 0), FVector(100, 100, 100), nullptr, 8);
	AStaticMeshActor* JustBehind = Scene->AddBox(FVector(49.5, -300, -200), FVector(100, 100, 100), nullptr, 9);
	// Marked and partly off the picture's top edge: its box is clamped to the border.
	AStaticMeshActor* High = Scene->AddBox(FVector(500, -300, 480), FVector(100, 100, 100), nullptr, 6);

	const TArray<FLinearColor> Texels = RenderBoxes();
	ASSERT_EQ(Texels.Num(), Width * Height);

	// The marked box's nearest face spans 4.5 m ± 0.5 m, its far corners 5.5 m: the box on the picture is the
	// projection of all eight corners, so the near face sets it: x = 160 ± 50/450 × 160.
	const FLinearColor MarkedColour = BoxColourOf(Marked);
	ExpectBox(Texels, BoxAround(450.0, 100.0), MarkedColour);
	// Inside the box the scene shows through.
	EXPECT_FALSE(IsColour(Texels, 160, 90, MarkedColour));

	// The box of the actor above the picture runs along its top border; the straddling actors have none.
	const FLinearColor HighColour = BoxColourOf(High);
	int32 TopBorder = 0;
	for (int32 X = 0; X < Width; ++X) TopBorder += IsColour(Texels, X, 0, HighColour) ? 1 : 0;
	EXPECT_GT(TopBorder, 10);
	for (const AActor* Unboxed : {static_cast<AActor*>(Straddler), static_cast<AActor*>(OnPlane), static_cast<AActor*>(JustBehind)})
	{
		const FLinearColor Colour = BoxColourOf(Unboxed);
		int32 Pixels = 0;
		for (int32 X = 0; X < Width; ++X)
		{
			for (int32 Y = 0; Y < Height; ++Y) Pixels += IsColour(Texels, X, Y, Colour) ? 1 : 0;
		}
		EXPECT_EQ(Pixels, 0) << Unboxed->GetName().ToUtf8();
	}
}

TEST_F(ChannelPictureTest, AnActorsBoxSpansAllItsPrimitivesNotOnlyItsMarkedOne)
{
	// A big mesh without collision and without custom depth, with a small marked part hidden inside it: the actor
	// gets a box, and the box is the big mesh's.
	Marked->GetStaticMeshComponent()->SetRenderCustomDepth(false);
	AStaticMeshActor* Big = Scene->AddBox(FVector(800, 0, 0), FVector(200, 200, 200), nullptr);
	Big->GetStaticMeshComponent()->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(Big);
	Part->SetStaticMesh(UStaticMesh::GetBasicShape(UStaticMesh::EBasicShape::Cube));
	Part->SetupAttachment(Big->GetRootComponent());
	Part->SetRelativeScale3D(FVector(0.1, 0.1, 0.1));
	Part->SetRenderCustomDepth(true);
	Part->SetCustomDepthStencilValue(7);
	Part->RegisterComponent();

	const TArray<FLinearColor> Texels = RenderBoxes();
	ASSERT_EQ(Texels.Num(), Width * Height);
	const FLinearColor Colour = BoxColourOf(Big);
	ExpectBox(Texels, BoxAround(700.0, 200.0), Colour);
	// Not around the small part alone, whose sides would lie 2 pixels off the centre.
	EXPECT_FALSE(IsColour(Texels, 158, 90, Colour));
	EXPECT_FALSE(IsColour(Texels, 160, 88, Colour));
	// The box in front, no longer marked, has none.
	EXPECT_FALSE(IsColour(Texels, BoxAround(450.0, 100.0).Min.X, 90, BoxColourOf(Marked)));
}

TEST_F(ChannelPictureTest, BoxesAreDrawnOverACustomMaterialsPicture)
{
	// A post-process material that paints the whole picture one colour, whatever the scene holds.
	UMaterial* Paint = NewObject<UMaterial>();
	Paint->MaterialDomain = MD_PostProcess;
	Paint->BlendableLocation = BL_SceneColorAfterTonemapping;
	Paint->EmissiveColorExpression = TEXT("float3(0.25, 0.5, 0.75)");
	FString Error;
	ASSERT_TRUE(Paint->CompileExpressions(Error)) << Error.ToUtf8();
	Paint->AddToRoot();

	const TArray<FLinearColor> Texels = RenderBoxes(Paint);
	ASSERT_EQ(Texels.Num(), Width * Height);
	// The material's picture, in the box and beside it alike, and the box's lines over it.
	const FLinearColor Painted = TexelAt(Texels, Width, SkyPixel.X, SkyPixel.Y);
	EXPECT_GT(Painted.B, Painted.R + 0.1f);
	EXPECT_TRUE(IsColour(Texels, MarkedPixel.X, MarkedPixel.Y, Painted));
	EXPECT_TRUE(IsColour(Texels, PlainPixel.X, PlainPixel.Y, Painted));
	ExpectBox(Texels, BoxAround(450.0, 100.0), BoxColourOf(Marked));
	Paint->RemoveFromRoot();
}
