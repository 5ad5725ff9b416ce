// The stages of rendering one view, in order; each is a function of the G-buffer and the view (render thread).
#pragma once

#include "SceneRenderTypes.h"

class FSceneViewStateHistory;

namespace SceneStages
{
// Visible primitives: the scene's proxies that draw in the view (shown, not hidden, in the show-only set when
// the view has one).
TArray<const FPrimitiveSceneProxy*> GatherVisiblePrimitives(const FSceneInterface& Scene, const FSceneView& View);
// Base pass: transforms, clips and rasterises the primitives into the G-buffer (and custom depth/stencil).
// Jitter is a sub-pixel offset in render pixels.
void RenderBasePass(const TArray<const FPrimitiveSceneProxy*>& Primitives, const FSceneView& View, const FMatrix& ViewProjection,
	FVector2D Jitter, FGBuffer& GBuffer);
// Lighting / unlit / buffer visualisation into linear scene colour.
void RenderSceneColor(const FGBuffer& GBuffer, const FSceneInterface& Scene, const FSceneViewFamily& Family, const FSceneView& View, FColorPlanes& Out);
// The post-process materials of one location, in priority order, at their weights.
void ApplyPostProcessMaterials(const TArray<FRenderPostMaterial>& Materials, bool bBeforeTonemapping, const FGBuffer& GBuffer, FColorPlanes& Color,
	float WorldToMetersScale);
// Exposure, the tone curve (when the flag is on) and, with bDisplayEncode, the display encoding; without it the
// picture stays linear in [0, 1] (for a half-float target that nothing reads as display colour before the output).
void ApplyToneCurve(const FSceneViewFamily& Family, float Exposure, const FLinearColor& Tint, bool bDisplayEncode, FColorPlanes& Color);
// Whether the family's flags put the picture through the tone curve.
bool AppliesToneCurve(const FSceneViewFamily& Family);
// The eye's adaptation to a whole picture of linear scene colour (before the curve): the exposure that brings its
// log-average luminance to middle grey, within the eye's range. Where the curve runs with automatic exposure, the
// picture's exposure is the bias times this; without the curve the picture shows the light values as they are.
float MeasureAdaptedExposure(const FColorPlanes& Color);
// Buffer visualisations, without a tone curve: clamped to [0, 1] and, with bDisplayEncode, display-encoded.
void EncodeForDisplay(FColorPlanes& Color, bool bDisplayEncode);
// Anti-aliasing of display colour: temporal with a view state's history, else a spatial edge blend; AAM_None leaves it.
void ApplyAntiAliasing(EAntiAliasingMethod Method, FSceneViewStateHistory* History, const FMatrix& ViewProjection, FColorPlanes& Color);
// The sub-pixel jitter of frame FrameIndex (Halton 2, 3), in pixels around 0.
FVector2D GetTemporalJitter(int32 FrameIndex);
}
