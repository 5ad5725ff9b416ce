/*
 * Brings a GPU texture to the CPU in two steps that both run on the render thread.
 * ResolveRenderTarget draws the capture rectangle into a pooled target of the surface's size and
 * queues a copy of it; ReadbackIfReady, called later, maps that copy once the GPU has finished and
 * lends the pixels to a callback. The capture rectangle and texture size must be set before a
 * resolve, which reads them as they stand. Resize replaces the read-back by a queued render
 * command, so for a while there may be none.
 */
#include "ViewportSurfaceReaderExt.h"

#include "CommonRenderResources.h"
#include "Modules/ModuleManager.h"
#include "RenderTargetPool.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "ScreenRendering.h"

FViewportSurfaceReaderExt::FViewportSurfaceReaderExt(EPixelFormat InPixelFormat, FIntPoint InBufferSize)
{
	PixelFormat = InPixelFormat;
	Resize(uint32(InBufferSize.X), uint32(InBufferSize.Y));
}

FViewportSurfaceReaderExt::FViewportSurfaceReaderExt(FViewportSurfaceReaderExt&& Other) noexcept
	: Width(Other.Width), Height(Other.Height), Readback(Other.Readback), RowPitchInPixels(Other.RowPitchInPixels),
	  BufferHeight(Other.BufferHeight), CaptureRect(Other.CaptureRect), TextureSize(Other.TextureSize), PixelFormat(Other.PixelFormat)
{
	// Ownership moves with the pointer; if it stayed here too, both destructors would delete the
	// same read-back.
	Other.Readback = nullptr;
}

FViewportSurfaceReaderExt::~FViewportSurfaceReaderExt()
{
	delete Readback;
}

void FViewportSurfaceReaderExt::Resize(uint32 InWidth, uint32 InHeight)
{
	delete Readback;
	Readback = nullptr;
	Width = int32(InWidth);
	Height = int32(InHeight);
	ENQUEUE_RENDER_COMMAND(CreateReadback)([this](FRHICommandListImmediate&) {
		// Two resizes can be queued before the first command runs. The second command then finds
		// the read-back made by the first and would leak it without this delete.
		delete Readback;
		Readback = new FRHIGPUTextureReadback(FName(TEXT("FViewportSurfaceReaderExt_Readback")));
	});
}

void FViewportSurfaceReaderExt::ReadbackIfReady(const TFunction<void(void* Pixels, int32 RowPitchInPixels, int32 BufferHeight)>& Callback)
{
	if (!Readback) return;
	FRHIGPUFence* Fence = Readback->GetFence();
	// Ready means that no write to the fence is still queued and that the GPU has passed it. A
	// read-back without a fence has nothing to wait for.
	const bool bReady = !Fence || (Fence->NumPendingWriteCommands.load() == 0 && Fence->Poll());
	if (!bReady) return;
	// Rows may be padded, so the callback must step by the pitch, not the width: with a width of
	// 1000 and a pitch of 1024, row 2 starts at pixel 2048. The pointer holds only until Unlock,
	// so pixels needed later must be copied inside the callback.
	void* Pixels = Readback->Lock(RowPitchInPixels, &BufferHeight);
	if (Pixels) Callback(Pixels, RowPitchInPixels, BufferHeight);
	Readback->Unlock();
}

void FViewportSurfaceReaderExt::ResolveRenderTarget(FRHICommandListImmediate& RHICmdList, const FTextureRHIRef& SourceTexture, bool bIsFinalColor)
{
	static const FName RendererModuleName(TEXT("Renderer"));
	IRendererModule* RendererModule = FModuleManager::GetModulePtr<IRendererModule>(RendererModuleName);
	if (!RendererModule || !SourceTexture) return;

	TRefCountPtr<IPooledRenderTarget> ResampleTexturePooledRenderTarget;
	// The target has the surface's own size and pixel format, so the one draw both scales and
	// converts.
	const FPooledRenderTargetDesc OutputDesc = FPooledRenderTargetDesc::Create2DDesc(FIntPoint(Width, Height), PixelFormat,
		FClearValueBinding::None(), TexCreate_None, TexCreate_RenderTargetable, false);
	if (!GRenderTargetPool.FindFreeElement(RHICmdList, OutputDesc, ResampleTexturePooledRenderTarget, TEXT("ResampleTexture"))) return;
	FRHITexture* DestRenderTarget = ResampleTexturePooledRenderTarget->GetRHI();

	// Load, not clear: outside the drawn rectangle the pooled target keeps what it held.
	FRHIRenderPassInfo RPInfo(DestRenderTarget, ERenderTargetActions::Load_Store);
	RHICmdList.BeginRenderPass(RPInfo, TEXT("FrameGrabberResolveRenderTarget"));
	{
		RHICmdList.SetViewport(0, 0, 0.0f, float(Width), float(Height), 1.0f);

		FGraphicsPipelineStateInitializer GraphicsPSOInit;
		RHICmdList.ApplyCachedRenderTargets(GraphicsPSOInit);
		GraphicsPSOInit.BlendState = TStaticBlendState<>::GetRHI();
		GraphicsPSOInit.RasterizerState = TStaticRasterizerState<FM_Solid, CM_None>::GetRHI();
		GraphicsPSOInit.DepthStencilState = TStaticDepthStencilState<false, CF_Always>::GetRHI();

		const ERHIFeatureLevel::Type FeatureLevel = GMaxRHIFeatureLevel;
		FGlobalShaderMap* GlobalShaderMap = GetGlobalShaderMap(FeatureLevel);
		TShaderMapRef<FScreenVS> VertexShader(GlobalShaderMap);
		TShaderMapRef<FScreenPS> PixelShader(GlobalShaderMap);
		TShaderMapRef<FScreenPSsRGBSource> PixelShadersRGBSource(GlobalShaderMap);

		GraphicsPSOInit.BoundShaderState.VertexDeclarationRHI = GFilterVertexDeclaration.VertexDeclarationRHI;
		GraphicsPSOInit.BoundShaderState.VertexShaderRHI = VertexShader.GetVertexShader();
		// The same flag must pick the shader here and the parameter call below, or the texture
		// would be bound to a shader that is not in the pipeline.
		GraphicsPSOInit.BoundShaderState.PixelShaderRHI = bIsFinalColor ? PixelShader.GetPixelShader() : PixelShadersRGBSource.GetPixelShader();
		GraphicsPSOInit.PrimitiveType = PT_TriangleList;
		SetGraphicsPipelineState(RHICmdList, GraphicsPSOInit, 0);

		const FIntPoint SourceExtent = SourceTexture->GetDesc().Extent;
		// Nearest-texel sampling is used when the texture has the expected extent or the surface's
		// own; any other extent is blended bilinearly. Clamping keeps edge samples from wrapping
		// to the opposite side.
		const bool bPointSample = SourceExtent == TextureSize || SourceExtent == FIntPoint(Width, Height);
		FRHISamplerState* Sampler = bPointSample ? TStaticSamplerState<SF_Point, AM_Clamp, AM_Clamp, AM_Clamp>::GetRHI()
												 : TStaticSamplerState<SF_Bilinear, AM_Clamp, AM_Clamp, AM_Clamp>::GetRHI();
		if (bIsFinalColor)
		{
			PixelShader->SetParameters(RHICmdList, Sampler, SourceTexture);
		}
		else
		{
			PixelShadersRGBSource->SetParameters(RHICmdList, Sampler, SourceTexture);
		}

		// Both heights must be above zero, since they are divisors.
		const float CaptureAspect = float(CaptureRect.Width()) / float(CaptureRect.Height());
		const float TargetAspect = float(Width) / float(Height);
		int32 DrawWidth, DrawHeight, DrawX, DrawY;
		if (CaptureAspect > TargetAspect)
		{
			// The capture is wider in shape than the surface: fill the width and centre
			// vertically. A 1920x1080 capture on a 1280x1024 surface is drawn 1280x720 at Y = 152.
			DrawWidth = Width;
			DrawHeight = FMath::RoundToInt(Width / CaptureAspect);
			DrawX = 0;
			DrawY = (Height - DrawHeight) / 2;
		}
		else
		{
			// Narrower or equal in shape: fill the height and centre horizontally. A 1440x1080
			// capture on a 1920x1080 surface is drawn 1440 wide at X = 240; equal shapes fill the
			// surface with no offset.
			DrawHeight = Height;
			DrawWidth = FMath::RoundToInt(CaptureAspect * Height);
			DrawY = 0;
			DrawX = (Width - DrawWidth) / 2;
		}

		// The capture rectangle is given in texels of the expected texture size. Normalising by that size keeps the
		// same region of the picture when the texture's real extent differs from it (a render target resized during
		// a recording is still captured whole); when the two agree this is the texel rectangle itself.
		const FIntPoint UVSpace = (TextureSize.X > 0 && TextureSize.Y > 0) ? TextureSize : SourceExtent;
		// The source rectangle is already in 0 to 1 units, hence the texture size of (1, 1). With
		// a texture size of 1280x800, a capture from Y = 40 to 760 gives V = 0.05 and a V height
		// of 0.9.
		RendererModule->DrawRectangle(RHICmdList,
			float(DrawX), float(DrawY), float(DrawWidth), float(DrawHeight),
			float(CaptureRect.Min.X) / float(UVSpace.X), float(CaptureRect.Min.Y) / float(UVSpace.Y),
			float(CaptureRect.Width()) / float(UVSpace.X), float(CaptureRect.Height()) / float(UVSpace.Y),
			FIntPoint(Width, Height), FIntPoint(1, 1), VertexShader, EDRF_Default);
	}
	RHICmdList.EndRenderPass();

	// Null until the queued CreateReadback command has run; a frame resolved before that is drawn
	// but not copied.
	if (Readback)
	{
		const FIntPoint PooledExtent = DestRenderTarget->GetSizeXY();
		Readback->EnqueueCopy(RHICmdList, DestRenderTarget, FIntVector(0, 0, 0), 0, FIntVector(PooledExtent.X, PooledExtent.Y, 1));
	}
	ResampleTexturePooledRenderTarget.SafeRelease();
}
