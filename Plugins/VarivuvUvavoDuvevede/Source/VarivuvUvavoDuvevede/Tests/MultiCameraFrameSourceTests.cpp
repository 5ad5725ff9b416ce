// The camera grid: tiles in order, the per-camera settings, the first picture, the merge pass and a clean teardown.
#include "CameraTestSupport.h"
#include "Misc/CoreDelegates.h"
#include "MultiCameraFrameSource.h"
#include "RuntimeFrameGrabber.h"

#include <atomic>
#include <cmath>

ZORVA_PRIVATE_MEMBER(FGridCameraSources, FMultiCameraFrameSource, CameraSources, TArray<TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe>>);

// Puts a camera source of the test's own in a tile, to give the merge a picture of any size.
class FMultiCameraFrameSourceTestAccess
{
public:
	static void ReplaceCamera(FMultiCameraFrameSource& Grid, int32 Index, TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe> Camera)
	{
		(Grid.*Member(FGridCameraSources()))[Index] = MoveTemp(Camera);
	}
};
namespace
{
// A camera source whose picture is a texture the test painted, of whatever size.
class FPaintedCameraSource : public FCameraFrameSource
{
public:
	FPaintedCameraSource(UCameraComponent* Camera, FIntPoint Extent) : FCameraFrameSource(Camera, 640, 360, 100.f, ERenderChannel::Default, nullptr, 30.f, {}, {})
	{
		Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Painted"), Extent, PF_FloatRGBA)
			.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
		// Columns alternate between black and white: a point sample keeps one, a filtered one mixes them.
		for (int32 Y = 0; Y < Extent.Y; ++Y)
		{
			for (int32 X = 0; X < Extent.X; ++X)
			{
				const float V = (X % 2) ? 1.f : 0.f;
				WriteTexel(PF_FloatRGBA, FLinearColor(V, V, V, 1.f), Texture->GetData() + (int64(Y) * Extent.X + X) * 8);
			}
		}
	}
	TRefCountPtr<FRHITexture> GetFrameTexture() override { return bOffersTexture.load() ? Texture : TRefCountPtr<FRHITexture>(); }
	void Tick(float) override {}
	FTextureRHIRef Texture;
	std::atomic<bool> bOffersTexture{true};
};

const FLinearColor TileColours[] = {
	FLinearColor(0.9f, 0.1f, 0.1f), FLinearColor(0.1f, 0.9f, 0.1f), FLinearColor(0.1f, 0.1f, 0.9f), FLinearColor(0.9f, 0.9f, 0.1f),
	FLinearColor(0.1f, 0.9f, 0.9f), FLinearColor(0.9f, 0.1f, 0.9f),
};

class MultiCameraFrameSourceTest : public FCameraSceneTest
{
protected:
	void SetUp() override
	{
		FCameraSceneTest::SetUp();
		if (HasFatalFailure()) return;
		// Each camera looks at a box of its own colour; the others' boxes are out of its view.
		for (int32 I = 0; I < int32(UE_ARRAY_COUNT(TileColours)); ++I)
		{
			Cameras.Add(Scene->AddCamera(FVector(0, I * 2000.0, 0)));
			Boxes.Add(Scene->AddBox(FVector(300, I * 2000.0, 0), FVector(400, 400, 400), Scene->MakeSurface(TileColours[I]), I + 1));
		}
	}

	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> MakeGrid(const TArray<UCameraComponent*>& InCameras, int32 Columns, int32 Rows,
		int32 TileWidth, int32 TileHeight, const TArray<ERenderChannel>& Channels = {}, const TArray<UMaterialInterface*>& Materials = {},
		const TArray<FRuntimeSelectiveRenderingSettings>& Selection = {})
	{
		return MakeShared<FMultiCameraFrameSource, ESPMode::ThreadSafe>(InCameras, Columns, Rows, TileWidth, TileHeight, 100.f, Channels, 30.f,
			Materials, Selection);
	}

	// Draws of the merge pass since the device's records were last cleared: one per tile and merge.
	static int32 MergeDraws()
	{
		int32 Draws = 0;
		for (const FRHIDrawRecord& Record : FRHICPUDevice::GetDrawRecords()) Draws += Record.PassName == TEXT("MergeAllCamerasToComposite") ? 1 : 0;
		return Draws;
	}

	static bool Near(const FLinearColor& A, const FLinearColor& B, float Tolerance = 0.02f)
	{
		return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance && std::abs(A.A - B.A) <= 0.05f;
	}

	TArray<UCameraComponent*> Cameras;
	TArray<AStaticMeshActor*> Boxes;
};
} // namespace

TEST_F(MultiCameraFrameSourceTest, FiveCamerasFillAThreeByTwoGridInOrderAndLeaveTheLastCellClear)
{
	const TArray<UCameraComponent*> Five(Cameras.GetData(), 5);
	const TArray<ERenderChannel> Channels = {ERenderChannel::BaseColor, ERenderChannel::BaseColor, ERenderChannel::BaseColor,
		ERenderChannel::BaseColor, ERenderChannel::BaseColor};
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid(Five, 3, 2, 64, 54, Channels);
	EXPECT_EQ(Grid->GetFrameSize(), FIntPoint(192, 108));
	EXPECT_EQ(Grid->GetCaptureRect(), FIntRect(0, 0, 192, 108));
	EXPECT_EQ(Grid->GetPixelFormat(), PF_FloatRGBA);
	EXPECT_FALSE(Grid->IsFinalColor());
	ExpectOnlyReadBackFrames(*Grid);
	Engine.Step(3);

	const TArray<FLinearColor> Composite = ReadRenderTarget(Grid->GetRenderTarget());
	ASSERT_EQ(Composite.Num(), 192 * 108);
	for (int32 Cell = 0; Cell < 6; ++Cell)
	{
		const int32 X = (Cell % 3) * 64 + 32, Y = (Cell / 3) * 54 + 27;
		const FLinearColor Expected = Cell < 5 ? TileColours[Cell] : FLinearColor(0, 0, 0, 0);
		const FLinearColor Got = TexelAt(Composite, 192, X, Y);
		EXPECT_TRUE(Near(Got, FLinearColor(Expected.R, Expected.G, Expected.B, Cell < 5 ? Got.A : 0.f))) << "cell " << Cell << ": "
			<< Got.R << " " << Got.G << " " << Got.B << " " << Got.A;
	}

	// One pass, one draw per tile, each tile-sized picture copied texel for texel.
	TArray<FRHIDrawRecord> Merges;
	for (const FRHIDrawRecord& Record : FRHICPUDevice::GetDrawRecords())
	{
		if (Record.PassName == TEXT("MergeAllCamerasToComposite")) Merges.Add(Record);
	}
	ASSERT_GE(Merges.Num(), 5);
	const TArray<FRHIDrawRecord> Last(Merges.GetData() + Merges.Num() - 5, 5);
	for (int32 Tile = 0; Tile < 5; ++Tile)
	{
		EXPECT_EQ(Last[Tile].PixelShader, TEXT("FScreenPS"));
		EXPECT_EQ(Last[Tile].Filter, SF_Point);
		EXPECT_EQ(Last[Tile].X, (Tile % 3) * 64.f);
		EXPECT_EQ(Last[Tile].Y, (Tile / 3) * 54.f);
		EXPECT_EQ(Last[Tile].SizeX, 64.f);
		EXPECT_EQ(Last[Tile].SizeY, 54.f);
	}
	EXPECT_EQ(FRHICPUDevice::GetValidationReports().Num(), 0);
}

TEST_F(MultiCameraFrameSourceTest, AGridWithoutColumnsRowsOrTileSizesGetsItsDefaults)
{
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid({Cameras[0]}, 0, 0, 0, 0);
	EXPECT_EQ(Grid->GetColumns(), 1);
	EXPECT_EQ(Grid->GetRows(), 1);
	EXPECT_EQ(Grid->GetTileSize(), FIntPoint(640, 360));
	EXPECT_EQ(Grid->GetFrameSize(), FIntPoint(640, 360));
	ASSERT_EQ(Grid->GetCameraSources().Num(), 1);
	EXPECT_EQ(Grid->GetCameraSources()[0]->GetFrameSize(), FIntPoint(640, 360));

	// More cameras than cells: the first ones fill the grid, the rest are left out.
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Pair = MakeGrid({Cameras[0], Cameras[1], Cameras[2]}, 2, -3, 32, 18);
	EXPECT_EQ(Pair->GetCameraSources().Num(), 2);
	EXPECT_EQ(Pair->GetFrameSize(), FIntPoint(64, 18));
}

TEST_F(MultiCameraFrameSourceTest, EachCameraTakesTheSettingsAtItsOwnIndex)
{
	UCameraComponent* Garbage = Scene->AddCamera(FVector(0, 0, 0));
	Garbage->MarkAsGarbage();
	UMaterial* Custom = NewObject<UMaterial>();
	Custom->MaterialDomain = MD_PostProcess;
	Custom->AddToRoot();
	TArray<FRuntimeSelectiveRenderingSettings> Selection;
	Selection.SetNum(2);
	Selection[1].HiddenActors.Add(Boxes[0]);

	// Entries 0 and 2 are skipped but keep their places in the settings arrays.
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid({nullptr, Cameras[0], Garbage, Cameras[1]}, 2, 1, 32, 18,
		{ERenderChannel::SceneDepth, ERenderChannel::BaseColor, ERenderChannel::ObjectMask, ERenderChannel::WorldNormal},
		{nullptr, nullptr, nullptr, Custom}, Selection);
	const auto& Sources = Grid->GetCameraSources();
	ASSERT_EQ(Sources.Num(), 2);
	EXPECT_EQ(Sources[0]->GetRenderChannel(), ERenderChannel::BaseColor);
	EXPECT_EQ(Sources[1]->GetRenderChannel(), ERenderChannel::WorldNormal);

	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> First = FCameraFrameSourceTestAccess::BuildFamily(*Sources[0]);
	TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Second = FCameraFrameSourceTestAccess::BuildFamily(*Sources[1]);
	EXPECT_EQ(First->ViewMode, VMI_VisualizeBuffer);
	// The fourth entry's material puts the second camera in custom-material mode.
	EXPECT_EQ(Second->ViewMode, VMI_Unlit);
	EXPECT_EQ(FCameraFrameSourceTestAccess::BuildView(*Sources[0], *First)->HiddenPrimitives.Num(), 1);
	EXPECT_EQ(FCameraFrameSourceTestAccess::BuildView(*Sources[1], *Second)->HiddenPrimitives.Num(), 0);

	// Arrays shorter than the camera list: Default, no material, no lists.
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Plain = MakeGrid({Cameras[0], Cameras[1]}, 2, 1, 32, 18, {ERenderChannel::Metallic});
	EXPECT_EQ(Plain->GetCameraSources()[0]->GetRenderChannel(), ERenderChannel::Metallic);
	EXPECT_EQ(Plain->GetCameraSources()[1]->GetRenderChannel(), ERenderChannel::Default);
	Custom->RemoveFromRoot();
}

TEST_F(MultiCameraFrameSourceTest, NoPictureUntilEveryCameraHasMadeItsFirstCapture)
{
	// The second camera's owner goes before the first tick: that camera never captures.
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Waiting = MakeGrid({Cameras[0], Cameras[1]}, 2, 1, 32, 18, {ERenderChannel::BaseColor});
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Ready = MakeGrid({Cameras[0], Cameras[2]}, 2, 1, 32, 18);
	EXPECT_FALSE(FrameTextureOf(*Ready).IsValid());
	Cameras[1]->GetOwner()->Destroy();
	Engine.Step(3);

	EXPECT_TRUE(FrameTextureOf(*Ready).IsValid());
	EXPECT_FALSE(FrameTextureOf(*Waiting).IsValid());
	// The merge still runs: the camera without a picture leaves its tile at the clear colour.
	const TArray<FLinearColor> Composite = ReadRenderTarget(Waiting->GetRenderTarget());
	ASSERT_EQ(Composite.Num(), 64 * 18);
	EXPECT_TRUE(Near(TexelAt(Composite, 64, 16, 9), FLinearColor(TileColours[0].R, TileColours[0].G, TileColours[0].B, TexelAt(Composite, 64, 16, 9).A)));
	EXPECT_TRUE(Near(TexelAt(Composite, 64, 48, 9), FLinearColor(0, 0, 0, 0)));
}

TEST_F(MultiCameraFrameSourceTest, GoingAwayWhileFramesAreInFlightIsClean)
{
	// Sources made and dropped around the render thread's end of frame, with and without a grabber reading them.
	for (int32 Round = 0; Round < 12; ++Round)
	{
		TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid({Cameras[0], Cameras[1], Cameras[2]}, 2, 2, 32, 18);
		TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber;
		if (Round % 2 == 0)
		{
			Grabber = MakeShared<FRuntimeFrameGrabber, ESPMode::ThreadSafe>(Grid, 60);
			Grabber->Start(false);
		}
		Engine.Step(1 + Round % 4);
		if (Grabber) Grabber->Stop();
		Grabber.Reset();
		TWeakObjectPtr<UTextureRenderTarget2D> Composite = Grid->GetRenderTarget();
		Grid.Reset();
		CollectGarbage();
		EXPECT_FALSE(Composite.IsValid());
	}
	Engine.Step(2);
	EXPECT_EQ(FRHICPUDevice::GetValidationReports().Num(), 0);
}

TEST_F(MultiCameraFrameSourceTest, ATilesizedPictureIsCopiedAndALargerOneFiltered)
{
	struct FCase
	{
		FIntPoint Extent;
		ESamplerFilter Filter;
	};
	for (const FCase& Case : {FCase{FIntPoint(640, 360), SF_Point}, FCase{FIntPoint(1280, 720), SF_Bilinear}})
	{
		SCOPED_TRACE(Case.Extent.X);
		TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid({Cameras[0]}, 1, 1, 640, 360);
		FMultiCameraFrameSourceTestAccess::ReplaceCamera(*Grid, 0, MakeShared<FPaintedCameraSource, ESPMode::ThreadSafe>(Cameras[0], Case.Extent));
		FRHICPUDevice::ClearDrawRecords();
		Engine.Step(2);
		TArray<FRHIDrawRecord> Merges;
		for (const FRHIDrawRecord& Record : FRHICPUDevice::GetDrawRecords())
		{
			if (Record.PassName == TEXT("MergeAllCamerasToComposite")) Merges.Add(Record);
		}
		ASSERT_GE(Merges.Num(), 1);
		EXPECT_EQ(Merges.Last().Filter, Case.Filter);
		EXPECT_EQ(Merges.Last().SourceSize, Case.Extent);

		const TArray<FLinearColor> Composite = ReadRenderTarget(Grid->GetRenderTarget());
		ASSERT_EQ(Composite.Num(), 640 * 360);
		const FLinearColor Left = TexelAt(Composite, 640, 100, 100), Right = TexelAt(Composite, 640, 101, 100);
		if (Case.Filter == SF_Point)
		{
			// Texel for texel: the columns keep their black and white.
			EXPECT_NEAR(std::abs(Left.R - Right.R), 1.f, 0.01f);
		}
		else
		{
			// Two source columns in each tile pixel, filtered to their middle grey.
			EXPECT_NEAR(Left.R, 0.5f, 0.05f);
			EXPECT_NEAR(Right.R, 0.5f, 0.05f);
		}
	}
}

TEST_F(MultiCameraFrameSourceTest, ACameraWithoutAPictureInAFrameLeavesItsTileClearInThatFrame)
{
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid({Cameras[0], Cameras[1]}, 2, 1, 640, 360);
	TSharedPtr<FPaintedCameraSource, ESPMode::ThreadSafe> Left = MakeShared<FPaintedCameraSource, ESPMode::ThreadSafe>(Cameras[0], FIntPoint(640, 360));
	TSharedPtr<FPaintedCameraSource, ESPMode::ThreadSafe> Right = MakeShared<FPaintedCameraSource, ESPMode::ThreadSafe>(Cameras[1], FIntPoint(640, 360));
	FMultiCameraFrameSourceTestAccess::ReplaceCamera(*Grid, 0, Left);
	FMultiCameraFrameSourceTestAccess::ReplaceCamera(*Grid, 1, Right);
	Engine.Step(2);
	// A white column of each picture, in each tile.
	EXPECT_NEAR(TexelAt(ReadRenderTarget(Grid->GetRenderTarget()), 1280, 640 + 101, 100).R, 1.f, 0.01f);

	Right->bOffersTexture = false;
	Engine.Step(1);
	const TArray<FLinearColor> Composite = ReadRenderTarget(Grid->GetRenderTarget());
	ASSERT_EQ(Composite.Num(), 1280 * 360);
	EXPECT_NEAR(TexelAt(Composite, 1280, 101, 100).R, 1.f, 0.01f);
	const FLinearColor Cleared = TexelAt(Composite, 1280, 640 + 101, 100);
	EXPECT_TRUE(Near(Cleared, FLinearColor(0, 0, 0, 0))) << Cleared.R << " " << Cleared.G << " " << Cleared.B << " " << Cleared.A;
}

TEST_F(MultiCameraFrameSourceTest, EachTickAsksForOneMergeAndGetsOne)
{
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid({Cameras[0]}, 1, 1, 32, 18);
	Engine.Step(1);
	FRHICPUDevice::ClearDrawRecords();
	Engine.Step(4);
	EXPECT_EQ(MergeDraws(), 4);

	// Ends of frame that no tick asked for merge nothing.
	FRHICPUDevice::ClearDrawRecords();
	for (int32 I = 0; I < 3; ++I)
	{
		ENQUEUE_RENDER_COMMAND(UnaskedEndOfFrame)([](FRHICommandListImmediate&) { FCoreDelegates::OnEndFrameRT.Broadcast(); });
	}
	FlushRenderingCommands();
	EXPECT_EQ(MergeDraws(), 0);
}

TEST_F(MultiCameraFrameSourceTest, AGridWhoseWorldHasGoneKeepsItsLastPicture)
{
	// Cameras of a world of their own, which then goes, as at a change of level.
	UWorld* Level = UWorld::CreateWorld(EWorldType::Game, FName(TEXT("GoneLevel")));
	Level->BeginPlay();
	TUniquePtr<FCameraTestScene> Elsewhere = MakeUnique<FCameraTestScene>(Level);
	UCameraComponent* Camera = Elsewhere->AddCamera(FVector(0, 0, 0));
	Elsewhere->AddBox(FVector(300, 0, 0), FVector(400, 400, 400), Elsewhere->MakeSurface(TileColours[2]));
	TSharedPtr<FMultiCameraFrameSource, ESPMode::ThreadSafe> Grid = MakeGrid({Camera}, 1, 1, 32, 18, {ERenderChannel::BaseColor});
	Engine.Step(2);
	const TArray<FLinearColor> Before = ReadRenderTarget(Grid->GetRenderTarget());
	ASSERT_EQ(Before.Num(), 32 * 18);
	ASSERT_TRUE(Near(TexelAt(Before, 32, 16, 9), FLinearColor(TileColours[2].R, TileColours[2].G, TileColours[2].B, TexelAt(Before, 32, 16, 9).A)));

	Level->DestroyWorld();
	CollectGarbage();
	FRHICPUDevice::ClearDrawRecords();
	Engine.Step(3);
	// No merge runs, and the grabber goes on reading the last composite.
	EXPECT_EQ(MergeDraws(), 0);
	EXPECT_TRUE(FrameTextureOf(*Grid).IsValid());
	EXPECT_EQ(ReadRenderTarget(Grid->GetRenderTarget()), Before);
	Grid.Reset();
	Elsewhere.reset();
}
