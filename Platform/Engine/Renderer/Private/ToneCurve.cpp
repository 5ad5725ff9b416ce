#include "RHI.h"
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
}

void SceneStages::ApplyToneCurve(const FSceneViewFamily& Family, float Exposure, const FLinearColor& Tint, FColorPlanes& Color)
{
	const bool bCurve = Family.EngineShowFlags.ToneCurve && Family.EngineShowFlags.Tonemapper && Family.EngineShowFlags.PostProcessing;
	const int32 N = Color.Width * Color.Height;
	const float Scale[3] = {Exposure * Tint.R, Exposure * Tint.G, Exposure * Tint.B};
	float* Planes[3] = {Color.R.GetData(), Color.G.GetData(), Color.B.GetData()};
	RenderParallel::ParallelFor((N + 4095) / 4096, [&](int32 Chunk) {
		const int32 Begin = Chunk * 4096, End = FMath::Min(N, Begin + 4096);
		for (int32 C = 0; C < 3; ++C)
		{
			float* P = Planes[C];
			for (int32 I = Begin; I < End; ++I)
			{
				const float V = P[I] * Scale[C];
				P[I] = LinearToSRGB(bCurve ? Filmic(V) : FMath::Clamp(V, 0.0f, 1.0f));
			}
		}
	});
}

void SceneStages::EncodeForDisplay(FColorPlanes& Color)
{
	const int32 N = Color.Width * Color.Height;
	float* Planes[3] = {Color.R.GetData(), Color.G.GetData(), Color.B.GetData()};
	RenderParallel::ParallelFor((N + 4095) / 4096, [&](int32 Chunk) {
		const int32 Begin = Chunk * 4096, End = FMath::Min(N, Begin + 4096);
		for (int32 C = 0; C < 3; ++C)
			for (int32 I = Begin; I < End; ++I) Planes[C][I] = LinearToSRGB(FMath::Clamp(Planes[C][I], 0.0f, 1.0f));
	});
}
