// The grid's merge pass over a composite that holds an older picture: every tile is drawn again, and a tile without
// a camera goes back to the clear colour whatever the composite held before.
#include "CameraTestSupport.h"
#include "MultiCameraFrameSource.h"

namespace
{
class GridMergeTest : public FCameraSceneTest
{
protected:
	// Paints the whole composite, as a picture left from earlier frames, between two frames.
	static void PaintComposite(FMultiCameraFrameSource& Grid, const FLinearColor& Colour)
	{
		FTextureRenderTargetResource* Resource = Grid.GetRenderTarget()->GameThread_GetRenderTargetResource();
		ENQUEUE_RENDER_COMMAND(PaintComposite)([Resource, Colour](FRHICommandListImmediate& RHICmdList) {
			RHICmdList.ClearRenderTarget(Resource->GetRenderTargetTexture(), Colour);
		});
		FlushRenderingCommands();
	}
};

TEST_F(GridMergeTest, EveryTileIsDrawnAgainAndATileWithoutACameraIsCleared)
{
	const FLinearColor Colours[] = {FLinearColor(0.9f, 0.1f, 0.1f), FLinearColor(0.1f, 0.9f, 0.1f), FLinearColor(0.1f, 0.1f, 0.9f),
		FLinearColor(0.9f, 0.9f, 0.1f)};
	TArray<UCameraComponent*> Cameras;
	for (int32 I = 0; I < 4; ++I)
	{
		Cameras.Add(Scene->AddCamera(FVector(0, I * 2000.0, 0)));
		Scene->AddBox(FVector(300, I * 2000.0, 0), FVector(400, 400, 400), Scene->MakeSurface(Colours[I]), I + 1);
	}
	const TArray<ERenderChannel> Channels = {ERenderChannel::BaseColor, ERenderChannel::BaseColor, ERenderChannel::BaseColor, ERenderChannel::BaseColor};
	const FLinearColor Old(0.5f, 0.25f, 0.75f, 1.0f);
	// Four cameras fill the 2 x 2 grid; three leave its last tile without a picture.
	for (const int32 NumCameras : {4, 3})
	{
		FMultiCameraFrameSource Grid(TArray<UCameraComponent*>(Cameras.GetData(), NumCameras), 2, 2, 48, 28, 100.f, Channels, 30.f, {}, {});
		Engine.Step(3);
		PaintComposite(Grid, Old);
		Engine.Step(1);
		const TArray<FLinearColor> Composite = ReadRenderTarget(Grid.GetRenderTarget());
		ASSERT_EQ(Composite.Num(), 96 * 56);
		for (int32 Tile = 0; Tile < 4; ++Tile)
		{
			const FLinearColor Want = Tile < NumCameras ? Colours[Tile] : FLinearColor(0, 0, 0, 0);
			const FLinearColor Got = TexelAt(Composite, 96, (Tile % 2) * 48 + 24, (Tile / 2) * 28 + 14);
			EXPECT_NEAR(Got.R, Want.R, 0.02f) << NumCameras << " cameras, tile " << Tile;
			EXPECT_NEAR(Got.G, Want.G, 0.02f) << NumCameras << " cameras, tile " << Tile;
			EXPECT_NEAR(Got.B, Want.B, 0.02f) << NumCameras << " cameras, tile " << Tile;
			if (Tile >= NumCameras)
			{
				EXPECT_EQ(Got.A, 0.f) << NumCameras << " cameras, tile " << Tile;
			}
		}
		// No texel of the old picture (exact in half floats) is left anywhere.
		int32 OldTexels = 0;
		for (const FLinearColor& Texel : Composite) OldTexels += Texel == Old;
		EXPECT_EQ(OldTexels, 0) << NumCameras << " cameras";
	}
}
} // namespace
