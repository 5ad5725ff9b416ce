/*
 * Connects the renderer interface to its implementation: rectangles become one textured rectangle
 * on the RHI command list, and view families go to the scene renderer.
 */
#include "Modules/ModuleManager.h"
#include "RendererInterface.h"
#include "SceneRenderer.h"

class FRendererModule : public IRendererModule
{
public:
	void DrawRectangle(FRHICommandList& RHICmdList, float X, float Y, float SizeX, float SizeY, float U, float V, float SizeU, float SizeV,
		FIntPoint TargetSize, FIntPoint TextureSize, const TShaderRef<FShader>& VertexShader, EDrawRectangleFlags Flags) override
	{
		// An empty texture draws nothing, which also keeps the divisions below from dividing by
		// zero.
		if (TextureSize.X <= 0 || TextureSize.Y <= 0) return;
		FRHITexturedRect Rect;
		Rect.X = X;
		Rect.Y = Y;
		Rect.SizeX = SizeX;
		Rect.SizeY = SizeY;
		// Texels become fractions: 64 in a 256-wide texture gives 0.25.
		Rect.U = U / float(TextureSize.X);
		Rect.V = V / float(TextureSize.Y);
		Rect.SizeU = SizeU / float(TextureSize.X);
		Rect.SizeV = SizeV / float(TextureSize.Y);
		RHICmdList.DrawTexturedRect(Rect);
	}

	void BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily) override
	{
		FSceneRenderer::BeginRenderingViewFamily(Canvas, ViewFamily);
	}
};

IMPLEMENT_MODULE(FRendererModule, Renderer)
