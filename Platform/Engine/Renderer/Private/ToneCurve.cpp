#include "DisplayEncoding.h"
#include "RenderParallel.h"
#include "SceneRenderStages.h"

namespace
{
// A filmic curve (the ACES fit): linear light to [0, 1), toe and shoulder.
inline float Filmic(float X)
{
	X = X > 0 ? X : 0;
	return FMath::Min(1.0f, (X * (2.51f * X + 0.03f)) / (X * (2.43f * X + 0.59f) + 0.14f));
}
} // namespace

void SceneStages::ApplyToneCurve(const FSceneViewFamily& Family, float Exposure, const FLinearColor& Tint, bool bDisplayEncode, FColorPlanes& Color,
	RenderParallel::FRows Rows)
{
	const bool bCurve = Family.EngineShowFlags.ToneCurve && Family.EngineShowFlags.Tonemapper && Family.EngineShowFlags.PostProcessing;
	const int32 W = Color.Width;
	const float Scale[3] = {Exposure * Tint.R, Exposure * Tint.G, Exposure * Tint.B};
	float* Planes[3] = {Color.R.GetData(), Color.G.GetData(), Color.B.GetData()};
	Rows.ForEach(Color.Height, [&](int32 Y) {
		for (int32 C = 0; C < 3; ++C)
		{
			float* P = Planes[C] + int64(Y) * W;
			const float S = Scale[C];
			// The curve in a loop of its own vectorises; the table lookups follow.
			if (bCurve)
				for (int32 X = 0; X < W; ++X) P[X] = Filmic(P[X] * S);
			else
				for (int32 X = 0; X < W; ++X) P[X] = FMath::Clamp(P[X] * S, 0.0f, 1.0f);
			if (bDisplayEncode) DisplayEncoding::EncodeSpan(P, W);
		}
	});
}

void SceneStages::EncodeForDisplay(FColorPlanes& Color, bool bDisplayEncode, RenderParallel::FRows Rows)
{
	const int32 W = Color.Width;
	float* Planes[3] = {Color.R.GetData(), Color.G.GetData(), Color.B.GetData()};
	Rows.ForEach(Color.Height, [&](int32 Y) {
		for (float* Plane : Planes)
		{
			float* P = Plane + int64(Y) * W;
			if (bDisplayEncode) DisplayEncoding::EncodeSpan(P, W);
			else
				for (int32 X = 0; X < W; ++X) P[X] = FMath::Clamp(P[X], 0.0f, 1.0f);
		}
	});
}
