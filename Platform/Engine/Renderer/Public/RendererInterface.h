// IRendererModule: the "Renderer" module's interface, found through the module manager.
#pragma once

#include "CoreMinimal.h"
#include "GlobalShader.h"
#include "Modules/ModuleInterface.h"
#include "RHICommandList.h"

class FCanvas;
class FSceneViewFamily;

enum EDrawRectangleFlags
{
	EDRF_Default = 0,
	EDRF_UseTriangleOptimization = 1 << 0,
	EDRF_UseTesselatedIndexBuffer = 1 << 1,
};

class IRendererModule : public IModuleInterface
{
public:
	// Render thread, inside a render pass with a pipeline bound: fills (X, Y, SizeX, SizeY) of a TargetSize
	// viewport with texture 0 over the texels (U, V, SizeU, SizeV) of a TextureSize texture.
	virtual void DrawRectangle(FRHICommandList& RHICmdList, float X, float Y, float SizeX, float SizeY, float U, float V,
		float SizeU, float SizeV, FIntPoint TargetSize, FIntPoint TextureSize, const TShaderRef<FShader>& VertexShader,
		EDrawRectangleFlags Flags = EDRF_Default) = 0;

	// Game thread: renders every view of the family into the family's render target. The family's extensions
	// begin rendering it here (game thread); the scene is drawn on the render thread, after the commands
	// enqueued before, from a copy of the family and its views (the caller may destroy them on return). The
	// canvas is the one over the family's target (its batched items are not flushed here).
	virtual void BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily) = 0;
};
