// Screen passes: full-screen draws of the post-processing chain, from an input texture rectangle to an output
// one, through the render graph.
#pragma once

#include "CoreMinimal.h"
#include "GlobalShader.h"
#include "RenderGraphBuilder.h"
#include "RHIStaticStates.h"
#include "ScreenRendering.h"

class FSceneView;

// A texture of the chain with the rectangle of it that holds the picture.
struct FScreenPassTexture
{
	FScreenPassTexture() = default;
	explicit FScreenPassTexture(FRDGTextureRef InTexture) : Texture(InTexture), ViewRect(InTexture ? FIntRect(FIntPoint(0, 0), InTexture->Desc.Extent) : FIntRect()) {}
	FScreenPassTexture(FRDGTextureRef InTexture, FIntRect InViewRect) : Texture(InTexture), ViewRect(InViewRect) {}
	bool IsValid() const { return Texture != nullptr && !ViewRect.IsEmpty(); }
	bool operator==(const FScreenPassTexture& O) const { return Texture == O.Texture && ViewRect == O.ViewRect; }
	bool operator!=(const FScreenPassTexture& O) const { return !(*this == O); }
	FRDGTextureRef Texture = nullptr;
	FIntRect ViewRect;
};

struct FScreenPassRenderTarget : public FScreenPassTexture
{
	FScreenPassRenderTarget() = default;
	FScreenPassRenderTarget(FRDGTextureRef InTexture, FIntRect InViewRect, ERenderTargetLoadAction InLoadAction)
		: FScreenPassTexture(InTexture, InViewRect), LoadAction(InLoadAction) {}
	FScreenPassRenderTarget(FScreenPassTexture InTexture, ERenderTargetLoadAction InLoadAction)
		: FScreenPassTexture(InTexture), LoadAction(InLoadAction) {}
	FRenderTargetBinding GetRenderTargetBinding() const { return FRenderTargetBinding(Texture, LoadAction); }
	ERenderTargetLoadAction LoadAction = ERenderTargetLoadAction::ENoAction;
};

// A rectangle of a texture of some extent (what a screen pass reads or writes).
struct FScreenPassTextureViewport
{
	FScreenPassTextureViewport() = default;
	explicit FScreenPassTextureViewport(FIntRect InRect) : Extent(InRect.Max), Rect(InRect) {}
	FScreenPassTextureViewport(FIntPoint InExtent, FIntRect InRect) : Extent(InExtent), Rect(InRect) {}
	explicit FScreenPassTextureViewport(FRDGTextureRef InTexture)
		: Extent(InTexture ? InTexture->Desc.Extent : FIntPoint(0, 0)), Rect(FIntPoint(0, 0), Extent) {}
	FScreenPassTextureViewport(FRDGTextureRef InTexture, FIntRect InRect) : Extent(InTexture ? InTexture->Desc.Extent : FIntPoint(0, 0)), Rect(InRect) {}
	explicit FScreenPassTextureViewport(const FScreenPassTexture& InTexture)
		: Extent(InTexture.Texture ? InTexture.Texture->Desc.Extent : FIntPoint(0, 0)), Rect(InTexture.ViewRect) {}
	bool IsEmpty() const { return Rect.IsEmpty() || Extent.X <= 0 || Extent.Y <= 0; }
	FIntPoint Extent = FIntPoint(0, 0);
	FIntRect Rect;
};

// What a screen pass takes from a view; the default is the maximum feature level, not any view's.
struct FScreenPassViewInfo
{
	FScreenPassViewInfo() : FeatureLevel(GMaxRHIFeatureLevel) {}
	FScreenPassViewInfo(const FSceneView& View);
	explicit FScreenPassViewInfo(ERHIFeatureLevel::Type InFeatureLevel) : FeatureLevel(InFeatureLevel) {}
	ERHIFeatureLevel::Type FeatureLevel;
};

enum class EScreenPassDrawFlags : uint8
{
	None = 0,
	FlipYAxis = 1 << 0,
	AllowHMDHiddenAreaMask = 1 << 1,
};

// The vertex shader of screen passes.
class RENDERER_API FScreenPassVS : public FScreenVS
{
};

// Copies a texture, changing its alpha or swizzling its channels as the permutation's conversion says
// (0: colour and alpha unchanged; 1: alpha inverted; 2: alpha = 1; 3: RGBA to BGRA; 4: BGRA to RGBA, inverted alpha;
// 5: alpha = 1, channels swizzled).
class RENDERER_API FModifyAlphaSwizzleRgbaPS : public FScreenPSBase
{
public:
	class FConversionOp : SHADER_PERMUTATION_INT("CONVERSION_OP", 6);
	using FPermutationDomain = TShaderPermutationDomain<FConversionOp>;

	struct FParameters
	{
		FRDGTextureRef InputTexture = nullptr;
		FRHISamplerState* InputSampler = nullptr;
		FRenderTargetBindingSlots RenderTargets;
	};

	FModifyAlphaSwizzleRgbaPS();
	explicit FModifyAlphaSwizzleRgbaPS(const FPermutationDomain& PermutationVector);
	int32 GetConversionOp() const { return ConversionOp; }

private:
	int32 ConversionOp = 0;
};

// The fixed-function states of a screen pass: no blending, depth test off.
struct FScreenPassPipelineState
{
	FRHIBlendState* BlendState = TStaticBlendState<>::GetRHI();
	FRHIDepthStencilState* DepthStencilState = TStaticDepthStencilState<false, CF_Always>::GetRHI();
};

// Render thread: draws PixelShader from InputViewport of its input texture into OutputViewport of render target
// 0 of the parameters (stretching with the parameters' sampler).
RENDERER_API void AddDrawScreenPassInternal(FRDGBuilder& GraphBuilder, const FRDGEventName& PassName, const FScreenPassViewInfo& ViewInfo,
	const FScreenPassTextureViewport& OutputViewport, const FScreenPassTextureViewport& InputViewport, const TShaderRef<FShader>& VertexShader,
	const TShaderRef<FShader>& PixelShader, FRDGTextureRef InputTexture, FRHISamplerState* InputSampler, const FRenderTargetBindingSlots& RenderTargets,
	const FScreenPassPipelineState& PipelineState, EScreenPassDrawFlags Flags);

template <typename PixelShaderType>
void AddDrawScreenPass(FRDGBuilder& GraphBuilder, FRDGEventName&& PassName, FScreenPassViewInfo ViewInfo, const FScreenPassTextureViewport& OutputViewport,
	const FScreenPassTextureViewport& InputViewport, const TShaderRef<FShader>& VertexShader, const TShaderRef<PixelShaderType>& PixelShader,
	typename PixelShaderType::FParameters* PixelShaderParameters, EScreenPassDrawFlags Flags = EScreenPassDrawFlags::None)
{
	AddDrawScreenPassInternal(GraphBuilder, PassName, ViewInfo, OutputViewport, InputViewport, VertexShader, TShaderRef<FShader>(PixelShader.GetShader()),
		PixelShaderParameters->InputTexture, PixelShaderParameters->InputSampler, PixelShaderParameters->RenderTargets, FScreenPassPipelineState(), Flags);
}

template <typename PixelShaderType>
void AddDrawScreenPass(FRDGBuilder& GraphBuilder, FRDGEventName&& PassName, FScreenPassViewInfo ViewInfo, const FScreenPassTextureViewport& OutputViewport,
	const FScreenPassTextureViewport& InputViewport, const TShaderRef<FShader>& VertexShader, const TShaderRef<PixelShaderType>& PixelShader,
	FRHIBlendState* BlendState, FRHIDepthStencilState* DepthStencilState, typename PixelShaderType::FParameters* PixelShaderParameters,
	EScreenPassDrawFlags Flags = EScreenPassDrawFlags::None)
{
	FScreenPassPipelineState State;
	State.BlendState = BlendState;
	State.DepthStencilState = DepthStencilState;
	AddDrawScreenPassInternal(GraphBuilder, PassName, ViewInfo, OutputViewport, InputViewport, VertexShader, TShaderRef<FShader>(PixelShader.GetShader()),
		PixelShaderParameters->InputTexture, PixelShaderParameters->InputSampler, PixelShaderParameters->RenderTargets, State, Flags);
}

template <typename PixelShaderType>
void AddDrawScreenPass(FRDGBuilder& GraphBuilder, FRDGEventName&& PassName, const FSceneView& View, const FScreenPassTextureViewport& OutputViewport,
	const FScreenPassTextureViewport& InputViewport, const TShaderRef<PixelShaderType>& PixelShader, typename PixelShaderType::FParameters* PixelShaderParameters)
{
	TShaderMapRef<FScreenPassVS> VertexShader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	AddDrawScreenPass(GraphBuilder, MoveTemp(PassName), FScreenPassViewInfo(View), OutputViewport, InputViewport, VertexShader, PixelShader, PixelShaderParameters);
}
