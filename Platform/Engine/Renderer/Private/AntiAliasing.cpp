#include "RenderParallel.h"
#include "SceneRenderStages.h"
#include "SceneViewStateHistory.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
void EdgeBlendRow(const FColorPlanes& Source, FColorPlanes& Color, int32 Y)
{
	const int32 W = Source.Width, H = Source.Height;
	const int32 Offset = Y * W;
	for (const auto& [From, To] : {std::pair{&Source.R, &Color.R}, std::pair{&Source.G, &Color.G}, std::pair{&Source.B, &Color.B},
			 std::pair{&Source.A, &Color.A}})
		std::memcpy(To->GetData() + Offset, From->GetData() + Offset, sizeof(float) * size_t(W));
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
}

// One pixel of the temporal blend (see TemporalRow), its bounds from the column bounds beside it.
inline void TemporalPixel(const float* ColumnLo, const float* ColumnHi, const float* Plane, float* Hist, float* OutPlane, int32 Row, int32 X, int32 W,
	int32 C, float Alpha)
{
	const int32 XL = FMath::Max(X - 1, 0), XR = FMath::Min(X + 1, W - 1);
	const float Lo = FMath::Min(FMath::Min(ColumnLo[XL], ColumnLo[X]), ColumnLo[XR]);
	const float Hi = FMath::Max(FMath::Max(ColumnHi[XL], ColumnHi[X]), ColumnHi[XR]);
	const int32 I = Row + X;
	const float Previous = FMath::Clamp(Hist[I * 4 + C], Lo, Hi);
	const float Value = Previous + (Plane[I] - Previous) * Alpha;
	Hist[I * 4 + C] = Value;
	OutPlane[I] = Value;
}

// One row of the temporal blend: the history, clamped to the current picture's 3 x 3 neighbourhood, moves towards
// the current colour by Alpha; the result goes to the history and to Out.
void TemporalRow(const SceneStages::FAntiAliasingPass& P, const FColorPlanes& In, FColorPlanes& Out, int32 Y)
{
	const int32 W = In.Width, H = In.Height;
	float* Hist = P.History->Color.GetData();
	const int32 Up = FMath::Max(Y - 1, 0) * W, Row = Y * W, Down = FMath::Min(Y + 1, H - 1) * W;
	// The neighbourhood's bounds, separably: each column's over the three rows, then three columns of those.
	// Min and Max pick as FMath's do on ties, so the bounds are the very values the 3 x 3 loop would give.
	thread_local TArray<float> Columns;
	Columns.SetNumUninitialized(W * 6);
	float* Lo[3] = {Columns.GetData(), Columns.GetData() + W, Columns.GetData() + 2 * W};
	float* Hi[3] = {Columns.GetData() + 3 * W, Columns.GetData() + 4 * W, Columns.GetData() + 5 * W};
	const float* InPlanes[3] = {In.R.GetData(), In.G.GetData(), In.B.GetData()};
	float* OutPlanes[3] = {Out.R.GetData(), Out.G.GetData(), Out.B.GetData()};
	// FMath::Min(A, B) is A < B ? A : B, as _mm_min_ps(A, B); FMath::Max(A, B) is A < B ? B : A, as _mm_max_ps(B, A).
	for (int32 C = 0; C < 3; ++C)
	{
		const float* Plane = InPlanes[C];
		int32 X = 0;
#if defined(__SSE2__)
		for (; X + 4 <= W; X += 4)
		{
			const __m128 A = _mm_loadu_ps(Plane + Up + X), B = _mm_loadu_ps(Plane + Row + X), D = _mm_loadu_ps(Plane + Down + X);
			_mm_storeu_ps(Lo[C] + X, _mm_min_ps(_mm_min_ps(A, B), D));
			_mm_storeu_ps(Hi[C] + X, _mm_max_ps(D, _mm_max_ps(B, A)));
		}
#endif
		for (; X < W; ++X)
		{
			const float A = Plane[Up + X], B = Plane[Row + X], D = Plane[Down + X];
			Lo[C][X] = FMath::Min(FMath::Min(A, B), D);
			Hi[C][X] = FMath::Max(FMath::Max(A, B), D);
		}
	}
	auto Pixel = [&](int32 X) {
		for (int32 C = 0; C < 3; ++C) TemporalPixel(Lo[C], Hi[C], InPlanes[C], Hist, OutPlanes[C], Row, X, W, C, P.Alpha);
	};
	if (W < 6)
	{
		for (int32 X = 0; X < W; ++X) Pixel(X);
	}
	else
	{
		Pixel(0);
		int32 X = 1;
#if defined(__SSE2__)
		// Four pixels at a time: their history read as four RGBA pixels and turned into planes, each channel blended,
		// and turned back (the history's alpha as it was).
		const __m128 Alpha = _mm_set1_ps(P.Alpha);
		for (; X + 4 <= W - 1; X += 4)
		{
			const int32 I = Row + X;
			float* Pixels = Hist + int64(I) * 4;
			__m128 Old[4] = {_mm_loadu_ps(Pixels), _mm_loadu_ps(Pixels + 4), _mm_loadu_ps(Pixels + 8), _mm_loadu_ps(Pixels + 12)};
			_MM_TRANSPOSE4_PS(Old[0], Old[1], Old[2], Old[3]);
			for (int32 C = 0; C < 3; ++C)
			{
				const __m128 BoundLo = _mm_min_ps(_mm_min_ps(_mm_loadu_ps(Lo[C] + X - 1), _mm_loadu_ps(Lo[C] + X)), _mm_loadu_ps(Lo[C] + X + 1));
				const __m128 BoundHi = _mm_max_ps(_mm_loadu_ps(Hi[C] + X + 1), _mm_max_ps(_mm_loadu_ps(Hi[C] + X), _mm_loadu_ps(Hi[C] + X - 1)));
				// Clamp: X < Lo ? Lo : (X > Hi ? Hi : X).
				const __m128 Upper = _mm_min_ps(BoundHi, Old[C]);
				const __m128 Below = _mm_cmplt_ps(Old[C], BoundLo);
				const __m128 Previous = _mm_or_ps(_mm_and_ps(Below, BoundLo), _mm_andnot_ps(Below, Upper));
				Old[C] = _mm_add_ps(Previous, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(InPlanes[C] + I), Previous), Alpha));
				_mm_storeu_ps(OutPlanes[C] + I, Old[C]);
			}
			_MM_TRANSPOSE4_PS(Old[0], Old[1], Old[2], Old[3]);
			for (int32 K = 0; K < 4; ++K) _mm_storeu_ps(Pixels + K * 4, Old[K]);
		}
#endif
		for (; X < W; ++X) Pixel(X);
	}
	std::memcpy(Out.A.GetData() + Row, In.A.GetData() + Row, sizeof(float) * size_t(W));
}
} // namespace

FVector2D SceneStages::GetTemporalJitter(int32 FrameIndex)
{
	const int32 I = (FrameIndex % 8) + 1;
	return FVector2D(Halton(I, 2) - 0.5f, Halton(I, 3) - 0.5f);
}

bool SceneStages::PrepareAntiAliasing(EAntiAliasingMethod Method, FSceneViewStateHistory* History, const FMatrix& ViewProjection, int32 W, int32 H,
	FAntiAliasingPass& Pass)
{
	Pass = FAntiAliasingPass();
	if (Method == AAM_None) return false;
	Pass.bTemporal = (Method == AAM_TemporalAA || Method == AAM_TSR) && History;
	if (!Pass.bTemporal) return true;
	const FIntPoint Size(W, H);
	// A moved camera or a new size restarts the accumulation.
	if (History->Size != Size || !History->ViewProjection.Equals(ViewProjection, 1e-9))
	{
		History->AccumulatedFrames = 0;
		History->Size = Size;
		History->ViewProjection = ViewProjection;
	}
	if (History->Color.Num() != W * H * 4) History->Color.SetNumZeroed(W * H * 4);
	Pass.Alpha = History->AccumulatedFrames == 0 ? 1.0f : FMath::Max(1.0f / float(History->AccumulatedFrames + 1), 0.125f);
	Pass.History = History;
	return true;
}

void SceneStages::ApplyAntiAliasing(const FAntiAliasingPass& Pass, const FColorPlanes& In, FColorPlanes& Out, RenderParallel::FRows Rows)
{
	check(Out.Width == In.Width && Out.Height == In.Height);
	Rows.ForEach(In.Height, [&](int32 Y) {
		if (Pass.bTemporal) TemporalRow(Pass, In, Out, Y);
		else EdgeBlendRow(In, Out, Y);
	});
}

void SceneStages::FinishAntiAliasing(const FAntiAliasingPass& Pass)
{
	if (Pass.bTemporal) ++Pass.History->AccumulatedFrames;
}
