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

// One row of the temporal blend: the history, clamped to the current picture's 3 x 3 neighbourhood, moves towards
// the current colour by Alpha; the result goes to the history and to Out.
void TemporalRow(const SceneStages::FAntiAliasingPass& P, const FColorPlanes& In, FColorPlanes& Out, int32 Y)
{
	const int32 W = In.Width, H = In.Height;
	float* Hist = P.History->Color.GetData();
	const int32 Up = FMath::Max(Y - 1, 0) * W, Row = Y * W, Down = FMath::Min(Y + 1, H - 1) * W;
	// The neighbourhood's bounds, separably: each column's over the three rows, then three columns of those.
	thread_local TArray<float> ColumnLo, ColumnHi;
	ColumnLo.SetNumUninitialized(W);
	ColumnHi.SetNumUninitialized(W);
	const float* InPlanes[3] = {In.R.GetData(), In.G.GetData(), In.B.GetData()};
	float* OutPlanes[3] = {Out.R.GetData(), Out.G.GetData(), Out.B.GetData()};
	for (int32 C = 0; C < 3; ++C)
	{
		const float* Plane = InPlanes[C];
		for (int32 X = 0; X < W; ++X)
		{
			const float A = Plane[Up + X], B = Plane[Row + X], D = Plane[Down + X];
			ColumnLo[X] = FMath::Min(FMath::Min(A, B), D);
			ColumnHi[X] = FMath::Max(FMath::Max(A, B), D);
		}
		for (int32 X = 0; X < W; ++X)
		{
			const int32 XL = FMath::Max(X - 1, 0), XR = FMath::Min(X + 1, W - 1);
			const float Lo = FMath::Min(FMath::Min(ColumnLo[XL], ColumnLo[X]), ColumnLo[XR]);
			const float Hi = FMath::Max(FMath::Max(ColumnHi[XL], ColumnHi[X]), ColumnHi[XR]);
			const int32 I = Row + X;
			const float Previous = FMath::Clamp(Hist[I * 4 + C], Lo, Hi);
			const float Value = Previous + (Plane[I] - Previous) * P.Alpha;
			Hist[I * 4 + C] = Value;
			OutPlanes[C][I] = Value;
		}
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
