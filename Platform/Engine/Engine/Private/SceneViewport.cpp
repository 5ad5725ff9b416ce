/*
 * Ties a viewport widget to a render target texture of matching size. Tick turns the widget
 * geometry into a pixel rectangle and passes its size to ResizeViewport, which recreates the
 * texture only when the size changed. The texture is created on the render thread and stored in a
 * shared cell.
 */
#include "Slate/SceneViewport.h"
#include "RenderingThread.h"
#include "Widgets/SViewport.h"

FSceneViewport::FSceneViewport(TSharedPtr<SViewport> InViewportWidget, FIntPoint InitialSize)
	: ViewportWidget(InViewportWidget), RenderThreadTexture(MakeShared<FTextureRHIRef>().ToSharedPtr())
{
	// At least one pixel each way, since a texture cannot have a zero dimension.
	SizeX.store(FMath::Max(InitialSize.X, 1));
	SizeY.store(FMath::Max(InitialSize.Y, 1));
	RectInWindow = FIntRect(FIntPoint(0, 0), GetSizeXY());
	InitRenderTarget();
}

FSceneViewport::~FSceneViewport() = default;

void FSceneViewport::InitRenderTarget()
{
	const FIntPoint Size = GetSizeXY();
	// The command captures the shared cell and not this, so it stays valid if the viewport is
	// destroyed before it runs.
	TSharedPtr<FTextureRHIRef> Cell = RenderThreadTexture;
	ENQUEUE_RENDER_COMMAND(InitSceneViewportRenderTarget)([Cell, Size](FRHICommandListImmediate& RHICmdList) {
		FTextureRHIRef Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("SceneViewport"), Size, PF_B8G8R8A8)
			.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource)
			.SetClearValue(FClearValueBinding::Black())
			.SetInitialState(ERHIAccess::SRVMask));
		RHICmdList.ClearRenderTarget(Texture, FLinearColor::Black());
		*Cell = Texture;
	});
}

void FSceneViewport::ResizeViewport(uint32 NewSizeX, uint32 NewSizeY)
{
	// The cast comes before the clamp, so a value too large for int32, such as 0xFFFFFFFF, turns
	// into -1 and then 1.
	const FIntPoint NewSize(FMath::Max(int32(NewSizeX), 1), FMath::Max(int32(NewSizeY), 1));
	// Tick calls this with the current size each time; without the early return every tick would
	// create a new texture.
	if (NewSize == GetSizeXY()) return;
	SizeX.store(NewSize.X);
	SizeY.store(NewSize.Y);
	InitRenderTarget();
	// Runs after the new size is stored, so a listener that queries the viewport sees it.
	OnSceneViewportResizeDel.ExecuteIfBound(FVector2D(NewSize.X, NewSize.Y));
}

void FSceneViewport::Tick(const FGeometry& AllottedGeometry, double InCurrentTime, float DeltaTime)
{
	const FVector2f Position = AllottedGeometry.GetAbsolutePosition();
	const FVector2f Size = AllottedGeometry.GetAbsoluteSize();
	// Rounds the edges and not the size, so neighbours sharing an edge meet exactly. X 10.4 with
	// width 100.4 gives edges 10 and 111, a width of 101.
	RectInWindow = FIntRect(FMath::RoundToInt(Position.X), FMath::RoundToInt(Position.Y), FMath::RoundToInt(Position.X + Size.X),
		FMath::RoundToInt(Position.Y + Size.Y));
	ResizeViewport(uint32(FMath::Max(RectInWindow.Width(), 1)), uint32(FMath::Max(RectInWindow.Height(), 1)));
}
