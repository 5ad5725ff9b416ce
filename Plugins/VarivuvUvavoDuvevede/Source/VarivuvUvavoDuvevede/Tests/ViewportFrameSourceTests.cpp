// Recording the game's rendered scene without the widgets: the copy after the tonemapper, the copy target's
// size and life, and what the frames hold.
#include "Engine/TextureRenderTarget2D.h"
#include "FinalSceneColorViewExtension.h"
#include "PostProcess/PostProcessMaterialInputs.h"
#include "PrivateAccess.h"
#include "RenderGraphBuilder.h"
#include "SceneView.h"
#include "SceneViewExtension.h"
#include "ScreenPass.h"
#include "ShowFlags.h"
#include "ViewportFrameSource.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"
#include "ViewportTestSupport.h"

ZORVA_PRIVATE_MEMBER(FSceneSourceExtension, FViewportFrameSource, Extension, TSharedPtr<FFinalSceneColorViewExtension, ESPMode::ThreadSafe>);
ZORVA_PRIVATE_MEMBER(FExtensionCopyTarget, FFinalSceneColorViewExtension, FinalSceneColorRT, UTextureRenderTarget2D*);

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

	static FFinalSceneColorViewExtension& ExtensionOf(FViewportFrameSource& Source) { return *(Source.*Member(FSceneSourceExtension())); }
	static UTextureRenderTarget2D* CopyTargetOf(FViewportFrameSource& Source) { return ExtensionOf(Source).*Member(FExtensionCopyTarget()); }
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

TEST_F(SceneSourceTest, PixelFormatIsUnknownUntilTheCopyTargetsTextureExists)
{
	FSceneSource Source = MakeSceneSource();
	FFixedRenderTarget FamilyTarget(FIntPoint(12, 8));
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(&FamilyTarget, nullptr, FEngineShowFlags(ESFIM_Game)));
	{
		// The copy target is made and sized on the game thread; its texture only once the render thread has run.
		FRenderThreadHold Hold;
		ExtensionOf(*Source).BeginRenderViewFamily(Family);
		EXPECT_EQ(Source->GetFrameSize(), FIntPoint(12, 8));
		EXPECT_EQ(Source->GetPixelFormat(), PF_Unknown);
		FlushRenderingCommands();
		EXPECT_EQ(Source->GetPixelFormat(), PF_FloatRGBA);
	}
	EXPECT_EQ(TextureOf(*Source)->GetFormat(), PF_FloatRGBA);
}

TEST_F(SceneSourceTest, CollectingGarbageKeepsTheCopyTargetWhileTheSourceLives)
{
	SpawnStillScene();
	FSceneSource Source = MakeSceneSource();
	Engine.Step();
	const TWeakObjectPtr<UTextureRenderTarget2D> Target = CopyTargetOf(*Source);
	ASSERT_TRUE(Target.IsValid());
	const TRefCountPtr<FRHITexture> Texture = TextureOf(*Source);
	ASSERT_TRUE(Texture.IsValid());

	CollectGarbage();
	ASSERT_TRUE(Target.IsValid());
	EXPECT_EQ(TextureOf(*Source).GetReference(), Texture.GetReference());
	// The copy goes on into it: the frames hold what the game draws.
	const TArray<FCapturedVideoFrame> Frames = Capture(Source, 8);
	ASSERT_GE(Frames.Num(), 1);
	const FIntPoint Box(160, 90);
	const FColor Drawn = DrawnPixels({Box})[0];
	const FColor Recorded = PixelAt(Frames.Last().Pixels, 320, Box.X, Box.Y);
	EXPECT_GT(int32(Drawn.R) + Drawn.G + Drawn.B, 60);
	EXPECT_NEAR(Recorded.R, Drawn.R, 2);
	EXPECT_NEAR(Recorded.G, Drawn.G, 2);
	EXPECT_NEAR(Recorded.B, Drawn.B, 2);

	// Once the source has gone, nothing holds the target.
	Source.Reset();
	CollectGarbage();
	EXPECT_FALSE(Target.IsValid());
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
