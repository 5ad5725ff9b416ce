// The stages of rendering one view, in order; each is a function of the G-buffer and the view (render thread).
#pragma once

#include "RenderParallel.h"
#include "SceneRenderTypes.h"

class FSceneViewStateHistory;

namespace SceneStages
{
// Visible primitives: the scene's proxies that draw in the view (shown, not hidden, in the show-only set when
// the view has one).
TArray<const FPrimitiveSceneProxy*> GatherVisiblePrimitives(const FSceneInterface& Scene, const FSceneView& View);
// Base pass, first half (render thread): transforms and clips the primitives into screen triangles and bins them
// by band; sets the G-buffer's triangle materials and screen-to-world matrix. Jitter is a sub-pixel offset in
// render pixels.
void PrepareBasePass(const TArray<const FPrimitiveSceneProxy*>& Primitives, const FSceneView& View, const FMatrix& ViewProjection,
	FVector2D Jitter, FGBuffer& GBuffer, FBasePassInput& Input);
// Base pass, second half: rasterises the rows into the G-buffer (and custom depth/stencil). A band of rows must
// start on a multiple of FBasePassInput::BandRows.
void RenderBasePass(const FBasePassInput& Input, FGBuffer& GBuffer, RenderParallel::FRows Rows = RenderParallel::FRows::All());
// Lighting / unlit / buffer visualisation into linear scene colour. A band of rows reads the same rows of the
// G-buffer, but for the buffer overview, whose tiles read all of it.
void RenderSceneColor(const FGBuffer& GBuffer, const FSceneInterface& Scene, const FSceneViewFamily& Family, const FSceneView& View, FColorPlanes& Out,
	RenderParallel::FRows Rows = RenderParallel::FRows::All());
// The post-process materials of one location, in priority order, at their weights; each row reads its own row only.
void ApplyPostProcessMaterials(const TArray<FRenderPostMaterial>& Materials, bool bBeforeTonemapping, const FGBuffer& GBuffer, FColorPlanes& Color,
	float WorldToMetersScale, RenderParallel::FRows Rows = RenderParallel::FRows::All());
// Exposure, the tone curve (when the flag is on) and, with bDisplayEncode, the display encoding; without it the
// picture stays linear in [0, 1] (for a half-float target that nothing reads as display colour before the output).
void ApplyToneCurve(const FSceneViewFamily& Family, float Exposure, const FLinearColor& Tint, bool bDisplayEncode, FColorPlanes& Color,
	RenderParallel::FRows Rows = RenderParallel::FRows::All());
// Whether the family's flags put the picture through the tone curve.
bool AppliesToneCurve(const FSceneViewFamily& Family);
// The eye's adaptation to a whole picture of linear scene colour (before the curve): the exposure that brings its
// log-average luminance to middle grey, within the eye's range. Where the curve runs with automatic exposure, the
// picture's exposure is the bias times this; without the curve the picture shows the light values as they are.
// Measured band by band as the rows are lit: Begin sizes the meter for the picture (render thread), Measure samples
// the rows given (bands of one picture on any threads at once, or all rows over the pool), AdaptedExposure gives the
// exposure once every row is in (render thread); the sum runs in row order, whatever the bands were.
struct FExposureMeter
{
	int32 Width = 0;
	// Per sampled row, the sum of its samples' log2 luminance.
	TArray<double> RowSums;
};
void BeginExposureMeter(const FColorPlanes& Color, FExposureMeter& Meter);
void MeasureExposure(const FColorPlanes& Color, FExposureMeter& Meter, RenderParallel::FRows Rows);
float AdaptedExposure(const FExposureMeter& Meter);
// Buffer visualisations, without a tone curve: clamped to [0, 1] and, with bDisplayEncode, display-encoded.
void EncodeForDisplay(FColorPlanes& Color, bool bDisplayEncode, RenderParallel::FRows Rows = RenderParallel::FRows::All());

// Anti-aliasing of display colour: temporal with a view state's history, else a spatial edge blend. Prepare (render
// thread) restarts or continues the history; Apply writes rows of the result into Out (allocated at In's size),
// reading In on those rows and one row beyond on either side, which must be done; Finish (render thread) counts the
// frame into the history.
struct FAntiAliasingPass
{
	bool bTemporal = false;
	float Alpha = 1.0f;
	FSceneViewStateHistory* History = nullptr;
};
// False for AAM_None: the picture stays as it is.
bool PrepareAntiAliasing(EAntiAliasingMethod Method, FSceneViewStateHistory* History, const FMatrix& ViewProjection, int32 Width, int32 Height,
	FAntiAliasingPass& Pass);
void ApplyAntiAliasing(const FAntiAliasingPass& Pass, const FColorPlanes& In, FColorPlanes& Out, RenderParallel::FRows Rows = RenderParallel::FRows::All());
void FinishAntiAliasing(const FAntiAliasingPass& Pass);
// The sub-pixel jitter of frame FrameIndex (Halton 2, 3), in pixels around 0.
FVector2D GetTemporalJitter(int32 FrameIndex);
}
