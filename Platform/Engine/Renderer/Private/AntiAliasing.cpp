#include "RenderParallel.h"
#include "SceneRenderStages.h"
#include "SceneViewStateHistory.h"

#include <cstring>
#include <utility>

namespace
{
float Halton(int32 Index, int32 Base)
{
	float F = 1.0f, R = 0.0f;
	for (int32 I = Index; I > 0; I /= Base)
	{
		F /= float(Base);
		R += F * float(I % Base);
	}
	return R;
}

inline float Luma(const FColorPlanes& C, int32 I) { return 0.299f * C.R[I] + 0.587f * C.G[I] + 0.114f * C.B[I]; }

// A spatial edge blend: where the luminance changes strongly, the pixel takes the mean of its cross.
void EdgeBlend(FColorPlanes& Color)
{
	const int32 W = Color.Width, H = Color.Height;
	// The blend reads the picture as it was: a copy kept on the render thread from frame to frame.
	static thread_local FColorPlanes RenderThreadCopy;
	// Bound here, so the workers read the render thread's copy and not a thread-local of their own.
	FColorPlanes& Source = RenderThreadCopy;
	Source.Allocate(W, H);
	RenderParallel::ParallelFor(H, [&](int32 Y) {
		const int32 Offset = Y * W;
		for (const auto& [From, To] : {std::pair{&Color.R, &Source.R}, std::pair{&Color.G, &Source.G}, std::pair{&Color.B, &Source.B},
				 std::pair{&Color.A, &Source.A}})
			std::memcpy(To->GetData() + Offset, From->GetData() + Offset, sizeof(float) * size_t(W));
	});
	RenderParallel::ParallelFor(H, [&](int32 Y) {
		for (int32 X = 0; X < W; ++X)
		{
			const int32 I = Y * W + X;
			const int32 L = Y * W + FMath::Max(X - 1, 0), R = Y * W + FMath::Min(X + 1, W - 1);
			const int32 U = FMath::Max(Y - 1, 0) * W + X, D = FMath::Min(Y + 1, H - 1) * W + X;
			const float C = Luma(Source, I);
			const float Contrast = FMath::Max(FMath::Max(FMath::Abs(Luma(Source, L) - C), FMath::Abs(Luma(Source, R) - C)),
				FMath::Max(FMath::Abs(Luma(Source, U) - C), FMath::Abs(Luma(Source, D) - C)));
			if (Contrast < 0.05f) continue;
			const float Blend = FMath::Min(0.5f, Contrast);
			for (const TArray<float>* Plane : {&Source.R, &Source.G, &Source.B})
			{
				const float Mean = ((*Plane)[L] + (*Plane)[R] + (*Plane)[U] + (*Plane)[D]) * 0.25f;
				TArray<float>& Out = Plane == &Source.R ? Color.R : (Plane == &Source.G ? Color.G : Color.B);
				Out[I] = (*Plane)[I] + (Mean - (*Plane)[I]) * Blend;
			}
		}
	});
}
} // namespace

FVector2D SceneStages::GetTemporalJitter(int32 FrameIndex)
{
	const int32 I = (FrameIndex % 8) + 1;
	return FVector2D(Halton(I, 2) - 0.5f, Halton(I, 3) - 0.5f);
}

void SceneStages::ApplyAntiAliasing(EAntiAliasingMethod Method, FSceneViewStateHistory* History, const FMatrix& ViewProjection, FColorPlanes& Color)
{
	if (Method == AAM_None) return;
	const bool bTemporal = (Method == AAM_TemporalAA || Method == AAM_TSR) && History;
	if (!bTemporal)
	{
		EdgeBlend(Color);
		return;
	}
	const int32 W = Color.Width, H = Color.Height;
	const FIntPoint Size(W, H);
	// A moved camera or a new size restarts the accumulation.
	if (History->Size != Size || !History->ViewProjection.Equals(ViewProjection, 1e-9))
	{
		History->AccumulatedFrames = 0;
		History->Size = Size;
		History->ViewProjection = ViewProjection;
	}
	if (History->Color.Num() != W * H * 4) History->Color.SetNumZeroed(W * H * 4);
	const float Alpha = History->AccumulatedFrames == 0 ? 1.0f : FMath::Max(1.0f / float(History->AccumulatedFrames + 1), 0.125f);
	float* Hist = History->Color.GetData();
	RenderParallel::ParallelFor(H, [&](int32 Y) {
		for (int32 X = 0; X < W; ++X)
		{
			const int32 I = Y * W + X;
			float* Planes[3] = {Color.R.GetData(), Color.G.GetData(), Color.B.GetData()};
			for (int32 C = 0; C < 3; ++C)
			{
				// History is clamped to the current neighbourhood, so moving things leave no trails.
				float Lo = Planes[C][I], Hi = Lo;
				for (int32 DY = -1; DY <= 1; ++DY)
					for (int32 DX = -1; DX <= 1; ++DX)
					{
						const int32 NX = FMath::Clamp(X + DX, 0, W - 1), NY = FMath::Clamp(Y + DY, 0, H - 1);
						const float V = Planes[C][NY * W + NX];
						Lo = FMath::Min(Lo, V);
						Hi = FMath::Max(Hi, V);
					}
				const float Previous = FMath::Clamp(Hist[I * 4 + C], Lo, Hi);
				const float Value = Previous + (Planes[C][I] - Previous) * Alpha;
				Hist[I * 4 + C] = Value;
			}
		}
	});
	RenderParallel::ParallelFor(H, [&](int32 Y) {
		for (int32 I = Y * W; I < (Y + 1) * W; ++I)
		{
			Color.R[I] = Hist[I * 4 + 0];
			Color.G[I] = Hist[I * 4 + 1];
			Color.B[I] = Hist[I * 4 + 2];
		}
	});
	++History->AccumulatedFrames;
}
