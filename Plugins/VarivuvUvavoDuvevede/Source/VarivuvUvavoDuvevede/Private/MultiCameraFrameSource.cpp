/*
 * Combines the pictures of several cameras into one composite texture laid out as a grid, which
 * GetFrameTexture then offers as a single frame. The constructor makes one camera source per tile.
 * Each Tick on the game thread prepares the render target, binds the end-of-frame handler once and
 * raises bMergePending; the render thread takes that flag at the end of its frame and draws the
 * tiles. The target and its resource cross between the threads as atomic pointers, and the
 * destructor unbinds the handler before it frees anything a merge reads.
 */
#include "MultiCameraFrameSource.h"

#include "Camera/CameraComponent.h"
#include "CameraFrameSource.h"
#include "CaptureRenderTarget.h"
#include "CommonRenderResources.h"
#include "Engine/TextureRenderTarget2D.h"
#include "GlobalShader.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "RHICommandList.h"
#include "RHIStaticStates.h"
#include "ScreenRendering.h"
#include "TextureResource.h"

namespace
{
// Used for a tile dimension that is passed as zero or less.
constexpr int32 DefaultTileWidth = 640;
constexpr int32 DefaultTileHeight = 360;
} // namespace

FMultiCameraFrameSource::FMultiCameraFrameSource(const TArray<UCameraComponent*>& Cameras, int32 InColumns, int32 InRows, int32 InTileWidth,
	int32 InTileHeight, float ScreenPercentage, const TArray<ERenderChannel>& RenderChannels, float TargetFPS,
	const TArray<UMaterialInterface*>& CustomPostProcessMaterials, const TArray<FRuntimeSelectiveRenderingSettings>& SelectiveRenderingSettingsArray)
	: Columns(FMath::Max(1, InColumns))
	, Rows(FMath::Max(1, InRows))
	, TileWidth(InTileWidth > 0 ? InTileWidth : DefaultTileWidth)
	, TileHeight(InTileHeight > 0 ? InTileHeight : DefaultTileHeight)
	, CompositeWidth(TileWidth * Columns)
	, CompositeHeight(TileHeight * Rows)
{
	const int32 Tiles = Columns * Rows;
	const FRuntimeSelectiveRenderingSettings NoSelection;
	// J counts the cameras passed in, while tiles are given out by CameraSources.Num(). With
	// cameras A, null, C, camera C takes tile 1 but still reads its channel, material and
	// selection at index 2. Cameras beyond Columns * Rows are left out.
	for (int32 J = 0; J < Cameras.Num() && CameraSources.Num() < Tiles; ++J)
	{
		UCameraComponent* Camera = Cameras[J];
		if (!Camera || Camera->IsGarbage()) continue;
		// The first accepted camera decides the world whose validity Tick checks.
		if (CameraSources.IsEmpty()) World = Camera->GetWorld();

		const ERenderChannel Channel = J < RenderChannels.Num() ? RenderChannels[J] : ERenderChannel::Default;
		UMaterialInterface* Material = J < CustomPostProcessMaterials.Num() ? CustomPostProcessMaterials[J] : nullptr;
		const FRuntimeSelectiveRenderingSettings& Selection = J < SelectiveRenderingSettingsArray.Num() ? SelectiveRenderingSettingsArray[J] : NoSelection;
		CameraSources.Add(MakeShared<FCameraFrameSource>(
			Camera, TileWidth, TileHeight, ScreenPercentage, Channel, Material, TargetFPS, Selection.ShowOnlyActors, Selection.HiddenActors));
	}
}

FMultiCameraFrameSource::~FMultiCameraFrameSource()
{
	if (EndFrameHandle.IsValid())
	{
		// Removed where the event is broadcast, so no merge is running once the fence has passed, and none starts.
		const FDelegateHandle Handle = EndFrameHandle;
		ENQUEUE_RENDER_COMMAND(RemoveMergeAllCameras)([Handle](FRHICommandListImmediate&) { FCoreDelegates::OnEndFrameRT.Remove(Handle); });
		FRenderCommandFence Fence;
		Fence.BeginFence();
		Fence.Wait();
		EndFrameHandle.Reset();
	}
	// Only after the fence: a merge still running would be reading these sources and the
	// composite's resource.
	CameraSources.Empty();
	CompositeResource.store(nullptr);
	ReleaseCaptureRenderTarget(CompositeRenderTarget.exchange(nullptr));
}

UTextureRenderTarget2D* FMultiCameraFrameSource::GetOrCreateCompositeRenderTarget() const
{
	// The target is created on first use and the same one returned afterwards. The release store
	// below pairs with the acquire load in GetFrameTexture, so the render thread sees a fully set
	// up object.
	if (UTextureRenderTarget2D* Existing = CompositeRenderTarget.load(std::memory_order_relaxed)) return Existing;
	UTextureRenderTarget2D* Target = CreateCaptureRenderTarget(CompositeWidth, CompositeHeight);
	CompositeRenderTarget.store(Target, std::memory_order_release);
	return Target;
}

TRefCountPtr<FRHITexture> FMultiCameraFrameSource::GetFrameTexture()
{
	// One camera that has not captured yet withholds the whole composite, so no frame is handed
	// out with a tile still waiting for its first picture.
	for (const TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe>& Camera : CameraSources)
	{
		// A stale answer only delays the first frame by one attempt.
		if (!Camera->HasCaptured()) return nullptr;
	}
	UTextureRenderTarget2D* Target = CompositeRenderTarget.load(std::memory_order_acquire);
	FTextureRenderTargetResource* Resource = Target ? Target->GetRenderTargetResource() : nullptr;
	if (!Resource || !Resource->IsInitialized()) return nullptr;
	return Resource->GetRenderTargetTexture();
}

void FMultiCameraFrameSource::Tick(float DeltaTime)
{
	// Once the world is gone no further merge is requested, and the composite keeps its last
	// picture.
	if (!World.IsValid() || CameraSources.IsEmpty()) return;
	if (!CompositeResource.load(std::memory_order_relaxed))
	{
		if (UTextureRenderTarget2D* Target = GetOrCreateCompositeRenderTarget())
		{
			// The resource is looked up on the game thread and published here, so that
			// MergeCameras need not touch the render target object itself.
			CompositeResource.store(Target->GameThread_GetRenderTargetResource(), std::memory_order_release);
		}
	}
	if (!EndFrameHandle.IsValid())
	{
		EndFrameHandle = FCoreDelegates::OnEndFrameRT.AddRaw(this, &FMultiCameraFrameSource::OnEndFrameRenderThread);
	}
	bMergePending.store(true);
}

void FMultiCameraFrameSource::OnEndFrameRenderThread()
{
	// The exchange clears the flag as it reads it: several Ticks before one end of frame give a
	// single merge, and a frame without a Tick gives none.
	if (bMergePending.exchange(false)) MergeCameras();
}

void FMultiCameraFrameSource::MergeCameras()
{
	FTextureRenderTargetResource* Resource = CompositeResource.load(std::memory_order_acquire);
	if (CameraSources.IsEmpty() || !Resource) return;
	FRHITexture* CompositeTexture = Resource->GetRenderTargetTexture();
	if (!CompositeTexture) return;

	struct FTile
	{
		// The counted reference keeps the camera's texture alive until its tile has been drawn.
		TRefCountPtr<FRHITexture> Texture;
		FIntRect Rect;
	};
	TArray<FTile> Tiles;
	Tiles.Reserve(CameraSources.Num());
	for (int32 Index = 0; Index < CameraSources.Num(); ++Index)
	{
		TRefCountPtr<FRHITexture> Texture = CameraSources[Index]->GetFrameTexture();
		if (!Texture) continue;
		// A camera without a picture keeps its place: its tile stays at the clear colour.
		const FIntPoint Min((Index % Columns) * TileWidth, (Index / Columns) * TileHeight);
		// Tiles fill row by row. With 2 columns of 640 x 360, index 3 gives Min (640, 360) and a
		// rectangle that ends at (1280, 720).
		Tiles.Add(FTile{MoveTemp(Texture), FIntRect(Min, Min + FIntPoint(TileWidth, TileHeight))});
	}
	// Returning before the render pass begins leaves the previous composite untouched instead of
	// clearing it.
	if (Tiles.IsEmpty()) return;

	static const FName RendererModuleName(TEXT("Renderer"));
	IRendererModule* Renderer = FModuleManager::GetModulePtr<IRendererModule>(RendererModuleName);
	if (!Renderer) return;

	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
	// Tiles cover the composite whole: when every one of them has a picture, nothing is left to clear.
	const bool bEveryTileDrawn = Tiles.Num() == Columns * Rows;
	// Skipping the load leaves undefined pixels wherever nothing is drawn, so it is chosen only
	// for a full grid. A 2 x 2 grid with three pictures has 3 tiles against 4 and is cleared.
	const ERenderTargetActions Actions = bEveryTileDrawn ? ERenderTargetActions::DontLoad_Store : ERenderTargetActions::Clear_Store;
	RHICmdList.BeginRenderPass(FRHIRenderPassInfo(CompositeTexture, Actions), TEXT("MergeAllCamerasToComposite"));
	RHICmdList.SetViewport(0, 0, 0.0f, float(CompositeWidth), float(CompositeHeight), 1.0f);

	FGlobalShaderMap* GlobalShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
	TShaderMapRef<FScreenVS> VertexShader(GlobalShaderMap);
	TShaderMapRef<FScreenPS> PixelShader(GlobalShaderMap);
	FGraphicsPipelineStateInitializer GraphicsPSOInit;
	// Has to follow BeginRenderPass, because it copies the formats of the bound targets into the
	// pipeline state.
	RHICmdList.ApplyCachedRenderTargets(GraphicsPSOInit);
	// Default blending is opaque, so a tile replaces what lies below it whatever its alpha;
	// culling and depth are off because these are flat rectangles.
	GraphicsPSOInit.BlendState = TStaticBlendState<>::GetRHI();
	GraphicsPSOInit.RasterizerState = TStaticRasterizerState<FM_Solid, CM_None>::GetRHI();
	GraphicsPSOInit.DepthStencilState = TStaticDepthStencilState<false, CF_Always>::GetRHI();
	GraphicsPSOInit.BoundShaderState.VertexDeclarationRHI = GFilterVertexDeclaration.VertexDeclarationRHI;
	GraphicsPSOInit.BoundShaderState.VertexShaderRHI = VertexShader.GetVertexShader();
	GraphicsPSOInit.BoundShaderState.PixelShaderRHI = PixelShader.GetPixelShader();
	GraphicsPSOInit.PrimitiveType = PT_TriangleList;
	SetGraphicsPipelineState(RHICmdList, GraphicsPSOInit, 0);

	const FIntPoint TileSize(TileWidth, TileHeight);
	for (const FTile& Tile : Tiles)
	{
		// One to one when the camera renders at tile size; otherwise filtered into the tile.
		FRHISamplerState* Sampler = Tile.Texture->GetDesc().Extent == TileSize
			? TStaticSamplerState<SF_Point, AM_Clamp, AM_Clamp, AM_Clamp>::GetRHI()
			: TStaticSamplerState<SF_Bilinear, AM_Clamp, AM_Clamp, AM_Clamp>::GetRHI();
		PixelShader->SetParameters(RHICmdList, Sampler, Tile.Texture.GetReference());
		// The position is in composite pixels. Texture coordinates from 0 to 1 with a texture size
		// of (1, 1) take in the whole camera picture, whatever its resolution.
		Renderer->DrawRectangle(RHICmdList, float(Tile.Rect.Min.X), float(Tile.Rect.Min.Y), float(TileWidth), float(TileHeight), 0.0f, 0.0f,
			1.0f, 1.0f, FIntPoint(CompositeWidth, CompositeHeight), FIntPoint(1, 1), VertexShader, EDRF_Default);
	}
	RHICmdList.EndRenderPass();
	// Left readable by pixel shaders, so that whoever takes the texture from GetFrameTexture can
	// sample it.
	RHICmdList.Transition(FRHITransitionInfo(CompositeTexture, ERHIAccess::RTV, ERHIAccess::SRVGraphicsPixel));
}
