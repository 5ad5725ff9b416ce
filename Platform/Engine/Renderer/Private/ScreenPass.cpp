/*
 * Draws a screen pass as one textured rectangle recorded in a render graph pass, and uses that to
 * copy the post-processing chain's colour into its override output. AddDrawScreenPassInternal is
 * where the header's templated overloads end up: it resolves graph textures to RHI textures, binds
 * pipeline and input, then turns the two viewports into output pixels and normalised texture
 * coordinates. The copy reaches it through one of those overloads, with the conversion shader
 * built here.
 */
#include "ScreenPass.h"
#include "PostProcess/PostProcessMaterialInputs.h"
#include "SceneView.h"

FScreenPassViewInfo::FScreenPassViewInfo(const FSceneView& View) : FeatureLevel(View.GetFeatureLevel()) {}

FModifyAlphaSwizzleRgbaPS::FModifyAlphaSwizzleRgbaPS() : FModifyAlphaSwizzleRgbaPS(FPermutationDomain()) {}

// The conversion is fixed at construction: ConversionOp is initialised before the body runs, so
// the shader object made below carries the same number that GetConversionOp returns.
FModifyAlphaSwizzleRgbaPS::FModifyAlphaSwizzleRgbaPS(const FPermutationDomain& PermutationVector)
	: ConversionOp(PermutationVector.Get<FConversionOp>())
{
	// Operation 0 copies; the others are functions of the sampled colour.
	class FSwizzleShader final : public FRHIPixelShader
	{
	public:
		explicit FSwizzleShader(int32 InOp) : FRHIPixelShader(TEXT("FModifyAlphaSwizzleRgbaPS"), InOp == 0 ? EKind::Copy : EKind::Custom), Op(InOp) {}
		FLinearColor Shade(const FLinearColor& C) const override
		{
			switch (Op)
			{
			case 1: return FLinearColor(C.R, C.G, C.B, 1.0f - C.A);
			case 2: return FLinearColor(C.R, C.G, C.B, 1.0f);
			case 3: return FLinearColor(C.B, C.G, C.R, C.A);
			// For example, (0.2, 0.4, 0.6, 0.25) becomes (0.6, 0.4, 0.2, 0.75).
			case 4: return FLinearColor(C.B, C.G, C.R, 1.0f - C.A);
			case 5: return FLinearColor(C.B, C.G, C.R, 1.0f);
			default: return C;
			}
		}
		const int32 Op;
	};
	Shader = new FSwizzleShader(ConversionOp);
}

void AddDrawScreenPassInternal(FRDGBuilder& GraphBuilder, const FRDGEventName& PassName, const FScreenPassViewInfo& ViewInfo,
	const FScreenPassTextureViewport& OutputViewport, const FScreenPassTextureViewport& InputViewport, const TShaderRef<FShader>& VertexShader,
	const TShaderRef<FShader>& PixelShader, FRDGTextureRef InputTexture, FRHISamplerState* InputSampler, const FRenderTargetBindingSlots& RenderTargets,
	const FScreenPassPipelineState& PipelineState, EScreenPassDrawFlags Flags)
{
	FRDGTextureRef Output = RenderTargets[0].GetTexture();
	// The viewport checks also reject extents of zero or less, which keeps the divisions for U and
	// V below from dividing by zero.
	if (!Output || !InputTexture || OutputViewport.IsEmpty() || InputViewport.IsEmpty()) return;
	FRHITexture* OutputRHI = Output->GetRHI();
	FRHITexture* InputRHI = InputTexture->GetRHI();
	if (!OutputRHI || !InputRHI) return;
	const ERenderTargetLoadAction Load = RenderTargets[0].GetLoadAction();
	GraphBuilder.AddPass(FRDGEventName(PassName.GetTCHAR()), &RenderTargets, ERDGPassFlags::Raster, [&](FRHICommandListImmediate& RHICmdList) {
		// With neither clear nor load, earlier contents are not kept, so pixels outside the output
		// rectangle cannot be relied on.
		const ERenderTargetActions Action = Load == ERenderTargetLoadAction::EClear ? ERenderTargetActions::Clear_Store
			: (Load == ERenderTargetLoadAction::ELoad ? ERenderTargetActions::Load_Store : ERenderTargetActions::DontLoad_Store);
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(OutputRHI, Action), PassName.GetTCHAR());
		// The viewport spans the whole output texture, not the rectangle, so Rect.X and Rect.Y
		// below are plain texture pixels.
		RHICmdList.SetViewport(0, 0, 0, float(OutputViewport.Extent.X), float(OutputViewport.Extent.Y), 1);
		FGraphicsPipelineStateInitializer Pipeline;
		RHICmdList.ApplyCachedRenderTargets(Pipeline);
		Pipeline.BlendState = PipelineState.BlendState;
		Pipeline.RasterizerState = TStaticRasterizerState<>::GetRHI();
		Pipeline.DepthStencilState = PipelineState.DepthStencilState;
		Pipeline.BoundShaderState.VertexDeclarationRHI = nullptr;
		Pipeline.BoundShaderState.VertexShaderRHI = VertexShader.GetVertexShader();
		Pipeline.BoundShaderState.PixelShaderRHI = PixelShader.GetPixelShader();
		Pipeline.PrimitiveType = PT_TriangleList;
		SetGraphicsPipelineState(RHICmdList, Pipeline);
		RHICmdList.SetPixelShaderTexture(0, InputRHI);
		RHICmdList.SetPixelShaderSampler(0, InputSampler ? InputSampler : TStaticSamplerState<SF_Point>::GetRHI());
		FRHITexturedRect Rect;
		Rect.X = float(OutputViewport.Rect.Min.X);
		Rect.Y = float(OutputViewport.Rect.Min.Y);
		Rect.SizeX = float(OutputViewport.Rect.Width());
		Rect.SizeY = float(OutputViewport.Rect.Height());
		// Texels become fractions of the texture: a rectangle from x 80 to 160 in a texture 160
		// wide gives U = 0.5 and SizeU = 0.5.
		Rect.U = float(InputViewport.Rect.Min.X) / float(InputViewport.Extent.X);
		Rect.V = float(InputViewport.Rect.Min.Y) / float(InputViewport.Extent.Y);
		Rect.SizeU = float(InputViewport.Rect.Width()) / float(InputViewport.Extent.X);
		Rect.SizeV = float(InputViewport.Rect.Height()) / float(InputViewport.Extent.Y);
		Rect.VertexShaderName = TEXT("FScreenPassVS");
		RHICmdList.DrawTexturedRect(Rect);
		RHICmdList.EndRenderPass();
	});
}

FScreenPassTexture FPostProcessMaterialInputs::ReturnUntouchedSceneColorForPostProcessing(FRDGBuilder& GraphBuilder) const
{
	const FScreenPassTexture SceneColor = GetInput(EPostProcessMaterialInput::SceneColor);
	// Without a valid override output the copy is skipped and the caller simply gets the input
	// texture back.
	if (OverrideOutput.IsValid() && SceneColor.IsValid())
	{
		FModifyAlphaSwizzleRgbaPS::FParameters Parameters;
		Parameters.InputTexture = SceneColor.Texture;
		Parameters.InputSampler = TStaticSamplerState<SF_Point>::GetRHI();
		Parameters.RenderTargets[0] = OverrideOutput.GetRenderTargetBinding();
		TShaderMapRef<FScreenPassVS> VertexShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
		TShaderMapRef<FModifyAlphaSwizzleRgbaPS> PixelShader(GetGlobalShaderMap(GMaxRHIFeatureLevel), FModifyAlphaSwizzleRgbaPS::FPermutationDomain());
		AddDrawScreenPass(GraphBuilder, RDG_EVENT_NAME("CopyToOverrideOutput"), FScreenPassViewInfo(), FScreenPassTextureViewport(OverrideOutput),
			FScreenPassTextureViewport(SceneColor), VertexShader, PixelShader, &Parameters);
		return OverrideOutput;
	}
	return SceneColor;
}
