// Recording the game's rendered scene without the widgets: the copy after the tonemapper, the copy target's
// size and life, and what the frames hold.
#include "FinalSceneColorViewExtension.h"
#include "PostProcess/PostProcessMaterialInputs.h"
#include "RenderGraphBuilder.h"
#include "SceneView.h"
#include "SceneViewExtension.h"
#include "ScreenPass.h"
#include "ShowFlags.h"
#include "ViewportFrameSource.h"
#include "ViewportTestSupport.h"

namespace
{
using FSceneSource = TSharedPtr<FViewportFrameSource, ESPMode::ThreadSafe>;
FSceneSource MakeSceneSource(int32 Width = 0, int32 Height = 0) { return MakeShared<FViewportFrameSource, ESPMode::ThreadSafe>(Width, Height); }

class FFixedRenderTarget : public FRenderTarget
{
public:
	explicit FFixedRenderTarget(FIntPoint InSize) : Size(InSize) {}
	FIntPoint GetSizeXY() const override { return Size; }
	FIntPoint Size;
};

class SceneSourceTest : public ViewportTest
{
protected:
	void SetUp() override { SpawnPlayerZero(true, true); }
};

TEST_F(SceneSourceTest, SizeIsZeroUntilTheNextRenderedFrameThenTheViewportsAndStays)
{
	// The requested size plays no part.
	FSceneSource Source = MakeSceneSource(1280, 720);
	EXPECT_EQ(Source->GetFrameSize(), FIntPoint(0, 0));
	EXPECT_EQ(Source->GetPixelFormat(), PF_Unknown);
	EXPECT_FALSE(TextureOf(*Source).IsValid());
	Engine.Step();
	EXPECT_EQ(Source->GetFrameSize(), FIntPoint(320, 180));
	EXPECT_EQ(Source->GetCaptureRect(), FIntRect(0, 0, 320, 180));
	EXPECT_EQ(Source->GetTextureSize(), FIntPoint(320, 180));
	EXPECT_EQ(Source->GetPixelFormat(), PF_FloatRGBA);
	TRefCountPtr<FRHITexture> Texture = TextureOf(*Source);
	ASSERT_TRUE(Texture.IsValid());
	EXPECT_EQ(Texture->GetSizeXY(), FIntPoint(320, 180));

	// A resized window renders bigger; the copy target keeps its first size.
	Window()->Resize(FVector2D(640, 360));
	Engine.Step(2);
	EXPECT_EQ(SceneViewport().GetSize(), FIntPoint(640, 360));
	EXPECT_EQ(Source->GetFrameSize(), FIntPoint(320, 180));
	EXPECT_EQ(TextureOf(*Source).GetReference(), Texture.GetReference());
}

TEST_F(SceneSourceTest, EachSourceHasItsOwnExtensionAndTarget)
{
	const int32 Before = FSceneViewExtensions::GetNumRegistered();
	FSceneSource First = MakeSceneSource();
	FSceneSource Second = MakeSceneSource();
	EXPECT_EQ(FSceneViewExtensions::GetNumRegistered(), Before + 2);
	Engine.Step();
	TRefCountPtr<FRHITexture> A = TextureOf(*First), B = TextureOf(*Second);
	ASSERT_TRUE(A.IsValid() && B.IsValid());
	EXPECT_NE(A.GetReference(), B.GetReference());
	// The source holds the only strong reference: the engine's entry dies with it.
	First.Reset();
	EXPECT_EQ(FSceneViewExtensions::GetNumRegistered(), Before + 1);
}

TEST(ViewportFrameSource, WithoutAnEngineNothingGathersItsExtension)
{
	FSceneSource Source = MakeSceneSource();
	FScopedTestEngine Engine(TEXT("-ResX=320 -ResY=180"));
	SpawnPlayerZero(true, true);
	Engine.Step(3);
	EXPECT_EQ(Source->GetFrameSize(), FIntPoint(0, 0));
	EXPECT_FALSE(TextureOf(*Source).IsValid());
}

// The copy after the tonemapper, run as the renderer runs it: the view rectangle is stretched over the whole
// target with point sampling, and the chain continues with its own texture.
TEST_F(ViewportTest, CopiesTheTonemappedViewRectangleAndPassesTheSceneColourOn)
{
	TSharedRef<FFinalSceneColorViewExtension, ESPMode::ThreadSafe> Extension = FSceneViewExtensions::NewExtension<FFinalSceneColorViewExtension>();
	FFixedRenderTarget FamilyTarget(FIntPoint(12, 8));
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(&FamilyTarget, nullptr, FEngineShowFlags(ESFIM_Game)));
	Extension->BeginRenderViewFamily(Family);
	EXPECT_EQ(Extension->GetRenderTargetSize(), FIntPoint(12, 8));
	FSceneViewInitOptions Options;
	Options.ViewFamily = &Family;
	Options.SetViewRectangle(FIntRect(0, 0, 12, 8));
	FSceneView View(Options);

	for (int32 Pass = 0; Pass < int32(EPostProcessingPass::MAX); ++Pass)
	{
		FAfterPassCallbackDelegateArray Callbacks;
		Extension->SubscribeToPostProcessingPass(EPostProcessingPass(Pass), View, Callbacks, Pass % 2 == 0);
		EXPECT_EQ(Callbacks.Num(), EPostProcessingPass(Pass) == EPostProcessingPass::Tonemap ? 1 : 0) << Pass;
	}

	// Scene colour 8 x 4: columns 0..1 green (outside the view rectangle), 2..4 red, 5..7 blue.
	FTextureRHIRef SceneColor = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("SceneColor"), FIntPoint(8, 4), PF_FloatRGBA)
		.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
	for (int32 Y = 0; Y < 4; ++Y)
	{
		for (int32 X = 0; X < 8; ++X)
		{
			const FLinearColor C = X < 2 ? FLinearColor(0, 1, 0, 1) : (X < 5 ? FLinearColor(1, 0, 0, 1) : FLinearColor(0, 0, 1, 1));
			WriteTexel(PF_FloatRGBA, C, SceneColor->GetData() + (Y * 8 + X) * 8);
		}
	}
	bool bPassedOn = false;
	TArray<FLinearColor> Copied;
	ENQUEUE_RENDER_COMMAND(RunTonemapCallback)([&](FRHICommandListImmediate& RHICmdList) {
		FRDGBuilder GraphBuilder(RHICmdList);
		FPostProcessMaterialInputs Inputs;
		const FScreenPassTexture Input(GraphBuilder.RegisterExternalTexture(CreateRenderTarget(SceneColor, TEXT("SceneColor"))), FIntRect(2, 0, 8, 4));
		Inputs.SetInput(EPostProcessMaterialInput::SceneColor, Input);
		FAfterPassCallbackDelegateArray Callbacks;
		Extension->SubscribeToPostProcessingPass(EPostProcessingPass::Tonemap, View, Callbacks, true);
		bPassedOn = Callbacks[0].Execute(GraphBuilder, View, Inputs) == Input;
		GraphBuilder.Execute();
		FTextureRHIRef Target = Extension->GetRenderTargetTexture();
		for (int32 X = 0; X < 12; ++X) Copied.Add(ReadTexel(PF_FloatRGBA, Target->GetData() + (3 * 12 + X) * 8));
	});
	FlushRenderingCommands();
	EXPECT_TRUE(bPassedOn);
	ASSERT_EQ(Copied.Num(), 12);
	for (int32 X = 0; X < 12; ++X)
	{
		// Six source columns over twelve target columns: two each; the first three are red.
		EXPECT_EQ(Copied[X], X < 6 ? FLinearColor(1, 0, 0, 1) : FLinearColor(0, 0, 1, 1)) << X;
	}
}
} // namespace
