/*
 * Copies each view's tonemapped picture into a persistent half-float render target that callers
 * fetch through the getters. The game thread creates the target when the first view family with an
 * output begins rendering. For each view, the render thread then hooks a callback behind the
 * tonemap pass, and that callback records one screen draw into the render graph. Until the
 * target's resource is ready, the callback just passes the scene colour on, and the getters return
 * null or PF_Unknown.
 */
#include "FinalSceneColorViewExtension.h"
#include "Engine/TextureRenderTarget2D.h"
#include "PostProcess/PostProcessMaterialInputs.h"
#include "RenderGraphBuilder.h"
#include "RHIStaticStates.h"
#include "SceneView.h"
#include "ScreenPass.h"
#include "TextureResource.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

FFinalSceneColorViewExtension::FFinalSceneColorViewExtension(const FAutoRegister& AutoRegister) : FSceneViewExtensionBase(AutoRegister) {}

FFinalSceneColorViewExtension::~FFinalSceneColorViewExtension() { FinalSceneColorRT = nullptr; }

void FFinalSceneColorViewExtension::AddReferencedObjects(FReferenceCollector& Collector)
{
	// The member is a raw pointer, so this report is what keeps the collector from destroying the
	// target between frames.
	if (FinalSceneColorRT) Collector.AddReferencedObject(FinalSceneColorRT);
}

void FFinalSceneColorViewExtension::BeginRenderViewFamily(FSceneViewFamily& InViewFamily)
{
	// A family without an output leaves creation to a later one. Once made, the target keeps its
	// size: after a first family of 1280 × 720, a 1920 × 1080 view is still copied into 1280 ×
	// 720.
	if (FinalSceneColorRT || !InViewFamily.RenderTarget) return;
	RenderTargetSize = InViewFamily.RenderTarget->GetSizeXY();
	FinalSceneColorRT = NewObject<UTextureRenderTarget2D>(GetTransientPackage());
	FinalSceneColorRT->InitCustomFormat(RenderTargetSize.X, RenderTargetSize.Y, PF_FloatRGBA, false);
	FinalSceneColorRT->UpdateResource();
}

void FFinalSceneColorViewExtension::SubscribeToPostProcessingPass(EPostProcessingPass Pass, const FSceneView& InView,
	FAfterPassCallbackDelegateArray& InOutPassCallbacks, bool bIsPassEnabled)
{
	if (Pass != EPostProcessingPass::Tonemap) return;
	// A raw delegate holds no reference to this object, so the extension has to outlive the passes
	// that call it.
	InOutPassCallbacks.Add(FAfterPassCallbackDelegate::CreateRaw(this, &FFinalSceneColorViewExtension::CopyAfterTonemap_RenderThread));
}

TRefCountPtr<FRHITexture> FFinalSceneColorViewExtension::GetRenderTargetTexture() const
{
	if (!FinalSceneColorRT) return nullptr;
	FTextureRenderTargetResource* Resource = FinalSceneColorRT->GetRenderTargetResource();
	if (!Resource || !Resource->IsInitialized()) return nullptr;
	return Resource->GetRenderTargetTexture();
}

EPixelFormat FFinalSceneColorViewExtension::GetRenderTargetFormat() const
{
	if (!FinalSceneColorRT) return PF_Unknown;
	// The game thread's own view of the resource: the render thread's is set by a render command.
	FTextureRenderTargetResource* Resource = FinalSceneColorRT->GameThread_GetRenderTargetResource();
	if (!Resource || !Resource->IsInitialized()) return PF_Unknown;
	const FTextureRHIRef& Texture = Resource->GetRenderTargetTexture();
	return Texture ? Texture->GetDesc().Format : PF_Unknown;
}

FScreenPassTexture FFinalSceneColorViewExtension::CopyAfterTonemap_RenderThread(FRDGBuilder& GraphBuilder, const FSceneView& View,
	const FPostProcessMaterialInputs& Inputs)
{
	// Every path returns this texture, so the chain continues even when no copy is made.
	const FScreenPassTexture SceneColor = Inputs.ReturnUntouchedSceneColorForPostProcessing(GraphBuilder);
	FTextureResource* Resource = FinalSceneColorRT ? FinalSceneColorRT->GetResourceRenderThread() : nullptr;
	FRHITexture* Target = Resource ? Resource->GetTexture2DRHI() : nullptr;
	if (!Target || !SceneColor.IsValid()) return SceneColor;

	// Registering the existing texture lets the graph order the draw, and the pixels outlive the
	// graph for later readers.
	FRDGTextureRef Copy = GraphBuilder.RegisterExternalTexture(CreateRenderTarget(Target, TEXT("FinalSceneColorRT")));
	if (!Copy) return SceneColor;

	FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIShaderPlatform);
	TShaderMapRef<FScreenPassVS> VertexShader(ShaderMap);
	FModifyAlphaSwizzleRgbaPS::FPermutationDomain Permutation;
	Permutation.Set<FModifyAlphaSwizzleRgbaPS::FConversionOp>(0);
	TShaderMapRef<FModifyAlphaSwizzleRgbaPS> PixelShader(ShaderMap, Permutation);

	FModifyAlphaSwizzleRgbaPS::FParameters* Parameters = GraphBuilder.AllocParameters<FModifyAlphaSwizzleRgbaPS::FParameters>();
	Parameters->InputTexture = SceneColor.Texture;
	Parameters->InputSampler = TStaticSamplerState<SF_Point, AM_Clamp, AM_Clamp, AM_Clamp>::GetRHI();
	// Each draw covers the whole target, so with several views the last one drawn is what remains.
	Parameters->RenderTargets[0] = FRenderTargetBinding(Copy, ERenderTargetLoadAction::ELoad);

	// The view's rectangle is stretched over the whole copy target.
	AddDrawScreenPass(GraphBuilder, RDG_EVENT_NAME("FinalSceneColorCopy"), FScreenPassViewInfo(), FScreenPassTextureViewport(Copy),
		FScreenPassTextureViewport(SceneColor), VertexShader, PixelShader, Parameters);
	return SceneColor;
}
