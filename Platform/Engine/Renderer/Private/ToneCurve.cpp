#include "DisplayEncoding.h"
#include "RenderParallel.h"
#include "SceneRenderStages.h"

#include <cmath>

namespace
{
// The filmic curve (the ACES fit) at X >= 0, divided by X: the gain for a colour whose brightest channel is X.
// All three channels take the gain of the brightest, so their ratios hold: a saturated colour keeps its hue and
// saturation where a curve per channel would bleach it towards white, and no channel passes 1.
inline float FilmicGain(float X)
{
	const float Gain = (2.51f * X + 0.03f) / (X * (2.43f * X + 0.59f) + 0.14f);
	return X * Gain > 1.0f ? 1.0f / X : Gain;
}

// What an adapted eye takes for middle grey, and how far it adapts (log-average luminance, linear).
constexpr float MiddleGrey = 0.18f;
constexpr float DarkestAdaptation = 0.03f, BrightestAdaptation = 64.0f;
// One sample in SampleStep along each axis is plenty for an average.
constexpr int32 SampleStep = 4;
} // namespace

bool SceneStages::AppliesToneCurve(const FSceneViewFamily& Family)
{
	return Family.EngineShowFlags.ToneCurve && Family.EngineShowFlags.Tonemapper && Family.EngineShowFlags.PostProcessing;
}

void SceneStages::BeginExposureMeter(const FColorPlanes& Color, FExposureMeter& Meter)
{
	Meter.Width = Color.Width;
	Meter.RowSums.SetNumZeroed(Color.Width > 0 ? (Color.Height + SampleStep - 1) / SampleStep : 0);
}

void SceneStages::MeasureExposure(const FColorPlanes& Color, FExposureMeter& Meter, RenderParallel::FRows Rows)
{
	const int32 W = Meter.Width;
	if (W <= 0) return;
	// Every SampleStep-th row of the picture is sampled.
	Rows.ForEach(Color.Height, [&](int32 Y) {
		if (Y % SampleStep != 0) return;
		const int64 Offset = int64(Y) * W;
		const float *R = Color.R.GetData() + Offset, *G = Color.G.GetData() + Offset, *B = Color.B.GetData() + Offset;
		double Sum = 0.0;
		for (int32 X = 0; X < W; X += SampleStep)
		{
			const float Luminance = 0.2126f * R[X] + 0.7152f * G[X] + 0.0722f * B[X];
			Sum += std::log2(FMath::Max(Luminance, 1.0f / 4096.0f));
		}
		Meter.RowSums[Y / SampleStep] = Sum;
	});
}

float SceneStages::AdaptedExposure(const FExposureMeter& Meter)
{
	const int32 Sampled = Meter.RowSums.Num();
	if (Meter.Width <= 0 || Sampled <= 0) return 1.0f;
	double Sum = 0.0;
	for (const double RowSum : Meter.RowSums) Sum += RowSum;
	const float Average = float(std::exp2(Sum / (double(Sampled) * double((Meter.Width + SampleStep - 1) / SampleStep))));
	return MiddleGrey / FMath::Clamp(Average, DarkestAdaptation, BrightestAdaptation);
}

void SceneStages::ApplyToneCurve(const FSceneViewFamily& Family, float Exposure, const FLinearColor& Tint, bool bDisplayEncode, FColorPlanes& Color,
	RenderParallel::FRows Rows)
{
	const bool bCurve = AppliesToneCurve(Family);
	const int32 W = Color.Width;
	const float Scale[3] = {Exposure * Tint.R, Exposure * Tint.G, Exposure * Tint.B};
	float* Planes[3] = {Color.R.GetData(), Color.G.GetData(), Color.B.GetData()};
	Rows.ForEach(Color.Height, [&](int32 Y) {
		const int64 Row = int64(Y) * W;
		// The curve in a loop of its own vectorises; the table lookups follow.
		if (bCurve)
		{
			float* __restrict R = Planes[0] + Row;
			float* __restrict G = Planes[1] + Row;
			float* __restrict B = Planes[2] + Row;
			for (int32 X = 0; X < W; ++X)
			{
				const float CR = FMath::Max(R[X] * Scale[0], 0.0f), CG = FMath::Max(G[X] * Scale[1], 0.0f), CB = FMath::Max(B[X] * Scale[2], 0.0f);
				const float Gain = FilmicGain(FMath::Max(CR, FMath::Max(CG, CB)));
				R[X] = CR * Gain; G[X] = CG * Gain; B[X] = CB * Gain;
			}
		}
		else
		{
			for (int32 C = 0; C < 3; ++C)
			{
				float* P = Planes[C] + Row;
				for (int32 X = 0; X < W; ++X) P[X] = FMath::Clamp(P[X] * Scale[C], 0.0f, 1.0f);
			}
		}
		if (bDisplayEncode)
			for (float* Plane : Planes) DisplayEncoding::EncodeSpan(Plane + Row, W);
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
