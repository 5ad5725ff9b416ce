// The immediate command list of the CPU RHI. Commands execute as they are recorded, on the thread that records
// them (the render thread), so their effects are visible to the next command at once.
#pragma once

#include "RHIResources.h"

#include <initializer_list>

struct FRHIRenderPassInfo
{
	static constexpr int32 MaxSimultaneousRenderTargets = 8;
	struct FColorEntry
	{
		FRHITexture* RenderTarget = nullptr;
		ERenderTargetActions Action = ERenderTargetActions::DontLoad_DontStore;
	};
	FColorEntry ColorRenderTargets[MaxSimultaneousRenderTargets];

	FRHIRenderPassInfo() = default;
	FRHIRenderPassInfo(FRHITexture* ColorRT, ERenderTargetActions ColorAction)
	{
		ColorRenderTargets[0].RenderTarget = ColorRT;
		ColorRenderTargets[0].Action = ColorAction;
	}
};

struct FRHITransitionInfo
{
	FRHITexture* Texture = nullptr;
	ERHIAccess AccessBefore = ERHIAccess::Unknown;
	ERHIAccess AccessAfter = ERHIAccess::Unknown;
	FRHITransitionInfo(FRHITexture* InTexture, ERHIAccess InBefore, ERHIAccess InAfter)
		: Texture(InTexture), AccessBefore(InBefore), AccessAfter(InAfter) {}
};

struct FBoundShaderStateInput
{
	FRHIVertexDeclaration* VertexDeclarationRHI = nullptr;
	FRHIVertexShader* VertexShaderRHI = nullptr;
	FRHIPixelShader* PixelShaderRHI = nullptr;
};

struct FGraphicsPipelineStateInitializer
{
	FRHIBlendState* BlendState = nullptr;
	FRHIRasterizerState* RasterizerState = nullptr;
	FRHIDepthStencilState* DepthStencilState = nullptr;
	FBoundShaderStateInput BoundShaderState;
	EPrimitiveType PrimitiveType = PT_TriangleList;
	uint32 RenderTargetsEnabled = 0;
	EPixelFormat RenderTargetFormats[FRHIRenderPassInfo::MaxSimultaneousRenderTargets] = {};
};

// A rectangle of the render target filled by the bound pixel shader: Dest in target pixels, UVs normalised
// over texture 0 (UV0 at Dest's top-left corner, UV0 + UVSize at its bottom-right).
struct FRHITexturedRect
{
	float X = 0, Y = 0, SizeX = 0, SizeY = 0;
	float U = 0, V = 0, SizeU = 1, SizeV = 1;
	const TCHAR* VertexShaderName = TEXT("");
};

class RHI_API FRHICommandList
{
public:
	FRHICommandList() = default;
	UE_NONCOPYABLE(FRHICommandList)

	void BeginRenderPass(const FRHIRenderPassInfo& Info, const TCHAR* Name);
	void EndRenderPass();
	bool IsInsideRenderPass() const { return PassTarget != nullptr; }
	void SetViewport(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ);
	// Fills in the formats of the current pass's targets.
	void ApplyCachedRenderTargets(FGraphicsPipelineStateInitializer& Initializer) const;
	void SetGraphicsPipelineState(const FGraphicsPipelineStateInitializer& Initializer);
	void SetPixelShaderTexture(uint32 Index, FRHITexture* Texture);
	void SetPixelShaderSampler(uint32 Index, FRHISamplerState* Sampler);

	void Transition(const FRHITransitionInfo& Info);
	void Transition(std::initializer_list<FRHITransitionInfo> Infos);

	void DrawTexturedRect(const FRHITexturedRect& Rect);
	// Copies Size texels (0: the whole source) from SourcePosition into the destination at DestPosition.
	void CopyTexture(FRHITexture* Source, FRHITexture* Dest, FIntPoint Size = FIntPoint(0, 0),
		FIntPoint SourcePosition = FIntPoint(0, 0), FIntPoint DestPosition = FIntPoint(0, 0));
	void ClearRenderTarget(FRHITexture* Texture, const FLinearColor& Color);

private:
	FRHITexture* PassTarget = nullptr;
	FString PassName;
	float ViewMinX = 0, ViewMinY = 0, ViewMaxX = 0, ViewMaxY = 0;
	FGraphicsPipelineStateInitializer Pipeline;
	FTextureRHIRef BoundTexture;
	FSamplerStateRHIRef BoundSampler;
};

class RHI_API FRHICommandListImmediate : public FRHICommandList
{
public:
	// Render thread: returns once the GPU has finished everything submitted so far, so every fence written
	// until now has passed (the CPU RHI's copies are done already; only their simulated latency is waited out).
	void BlockUntilGPUIdle();
};
using FRHICommandListBase = FRHICommandList;

class RHI_API FRHICommandListExecutor
{
public:
	// Render thread: the one immediate command list.
	static FRHICommandListImmediate& GetImmediateCommandList();
};

inline void SetGraphicsPipelineState(FRHICommandList& RHICmdList, const FGraphicsPipelineStateInitializer& Initializer, uint32 StencilRef = 0)
{
	RHICmdList.SetGraphicsPipelineState(Initializer);
}
