#include "SceneRenderer.h"
#include "CanvasTypes.h"
#include "DisplayEncoding.h"
#include "HAL/PlatformMisc.h"
#include "LegacyScreenPercentageDriver.h"
#include "Materials/MaterialInterface.h"
#include "PostProcess/PostProcessMaterialInputs.h"
#include "RenderGraphBuilder.h"
#include "RenderResource.h"
#include "RenderingThread.h"
#include "SceneInterface.h"
#include "SceneRenderStages.h"
#include "SceneRendererRecord.h"
#include "SceneViewExtension.h"
#include "SceneViewStateHistory.h"
#include "ScreenPass.h"
#include "RenderParallel.h"

#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
#if defined(__x86_64__)
// The target attribute lets this one function use AVX and F16C whatever the rest of the build
// targets, so it may be called only after the processor check in StoreHalves. Loads and stores are
// unaligned, so rows may start anywhere.
__attribute__((target("avx,f16c"))) void StoreHalvesF16C(const float* In, uint16* Out, int32 Count)
{
	int32 I = 0;
	for (; I + 8 <= Count; I += 8)
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I), _mm256_cvtps_ph(_mm256_loadu_ps(In + I), _MM_FROUND_TO_NEAREST_INT));
	// The remainder goes one by one: a count of 10 is one group of eight and two singles.
	for (; I < Count; ++I) Out[I] = FFloat16::FromFloat(In[I]);
}
#endif

// Count floats to half floats, eight at a time where the processor converts them.
void StoreHalves(const float* In, uint16* Out, int32 Count)
{
#if defined(__x86_64__)
	static const bool bF16C = FPlatformMisc::HasF16CInstructionSet();
	if (bF16C)
	{
		StoreHalvesF16C(In, Out, Count);
		return;
	}
#endif
	for (int32 I = 0; I < Count; ++I) Out[I] = FFloat16::FromFloat(In[I]);
}

#if defined(__x86_64__)
__attribute__((target("avx,f16c"))) void LoadHalvesF16C(const uint16* In, float* Out, int32 Count)
{
	int32 I = 0;
	for (; I + 8 <= Count; I += 8) _mm256_storeu_ps(Out + I, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(In + I))));
	for (; I < Count; ++I) Out[I] = FFloat16::ToFloat(In[I]);
}
#endif

// Count half floats to floats, eight at a time where the processor converts them (exactly, as FFloat16::ToFloat).
void LoadHalves(const uint16* In, float* Out, int32 Count)
{
#if defined(__x86_64__)
	static const bool bF16C = FPlatformMisc::HasF16CInstructionSet();
	if (bF16C)
	{
		LoadHalvesF16C(In, Out, Count);
		return;
	}
#endif
	for (int32 I = 0; I < Count; ++I) Out[I] = FFloat16::ToFloat(In[I]);
}

// Guards GRecords, which submissions append to and the static accessors read or clear.
std::mutex GRecordMutex;
TArray<FSceneRenderRecord> GRecords;

// Takes family settings from the submitted family and the resolved sizes from the snapshot, so the
// snapshot's views must be filled in before the call.
void Record(const FSceneViewFamily& Family, const FFamilySnapshot& Snapshot)
{
	FSceneRenderRecord R(Family.EngineShowFlags);
	R.ViewMode = Family.ViewMode;
	R.SceneCaptureSource = Family.SceneCaptureSource;
	R.bRealtimeUpdate = Family.bRealtimeUpdate;
	R.bOverrideVirtualTextureThrottle = Family.bOverrideVirtualTextureThrottle;
	R.ResolutionFraction = Snapshot.ResolutionFraction;
	R.NumExtensions = Family.ViewExtensions.Num();
	for (const FViewSnapshot& V : Snapshot.Views)
	{
		FSceneRenderRecord::FView RV;
		RV.AntiAliasingMethod = V.View->AntiAliasingMethod;
		RV.BufferVisualizationMode = V.View->CurrentBufferVisualizationMode;
		RV.OutputRect = V.OutputRect;
		RV.RenderSize = V.RenderSize;
		RV.NumHidden = V.View->HiddenPrimitives.Num();
		RV.bShowOnlySet = V.View->ShowOnlyPrimitives.IsSet();
		RV.Settings = V.View->FinalPostProcessSettings;
		for (const FWeightedBlendable& B : V.View->FinalPostProcessSettings.WeightedBlendables.Array)
		{
			// A blendable without an object is logged with an empty path instead of being left
			// out, and so are those the snapshot filters away, so the record shows the full list.
			RV.Blendables.Add(TPair<FString, float>(B.Object ? B.Object->GetPathName() : FString(), B.Weight));
		}
		R.Views.Add(RV);
	}
	// The record is built before the lock is taken, so the lock covers only the list itself.
	std::lock_guard<std::mutex> Lock(GRecordMutex);
	GRecords.Add(R);
	// Only the latest 256 records are kept; the 257th pushes out the oldest.
	if (GRecords.Num() > 256) GRecords.RemoveAt(0);
}

// Count pixels of four planes as RGBA floats.
void InterleaveRow(const float* const Source[4], int32 Count, float* P)
{
	int32 First = 0;
#if defined(__x86_64__)
	// Four pixels of the four planes at a time, transposed into four RGBA pixels.
	for (; First + 4 <= Count; First += 4)
	{
		__m128 R = _mm_loadu_ps(Source[0] + First), G = _mm_loadu_ps(Source[1] + First);
		__m128 B = _mm_loadu_ps(Source[2] + First), A = _mm_loadu_ps(Source[3] + First);
		_MM_TRANSPOSE4_PS(R, G, B, A);
		_mm_storeu_ps(P + First * 4, R);
		_mm_storeu_ps(P + First * 4 + 4, G);
		_mm_storeu_ps(P + First * 4 + 8, B);
		_mm_storeu_ps(P + First * 4 + 12, A);
	}
#endif
	for (int32 K = 0; K < 4; ++K)
		for (int32 I = First; I < Count; ++I) P[I * 4 + K] = Source[K][I];
}

// Count RGBA floats into four planes, the inverse of InterleaveRow.
void DeinterleaveRow(const float* P, int32 Count, float* const Planes[4])
{
	int32 First = 0;
#if defined(__x86_64__)
	for (; First + 4 <= Count; First += 4)
	{
		__m128 R = _mm_loadu_ps(P + First * 4), G = _mm_loadu_ps(P + First * 4 + 4);
		__m128 B = _mm_loadu_ps(P + First * 4 + 8), A = _mm_loadu_ps(P + First * 4 + 12);
		_MM_TRANSPOSE4_PS(R, G, B, A);
		_mm_storeu_ps(Planes[0] + First, R);
		_mm_storeu_ps(Planes[1] + First, G);
		_mm_storeu_ps(Planes[2] + First, B);
		_mm_storeu_ps(Planes[3] + First, A);
	}
#endif
	for (int32 K = 0; K < 4; ++K)
		for (int32 I = First; I < Count; ++I) Planes[K][I] = P[I * 4 + K];
}

// The chain's colour as a half-float graph texture, for the extensions' passes: Prepare makes the texture (render
// thread), Write fills rows of it from the planes (bands on any threads).
class FUploadPass
{
public:
	FRDGTextureRef Prepare(FRDGBuilder& GraphBuilder, const FColorPlanes& InColor)
	{
		Color = &InColor;
		Texture = GraphBuilder.CreateTexture(FRDGTextureDesc::Create2D(FIntPoint(Color->Width, Color->Height), PF_FloatRGBA,
			FClearValueBinding::Black(), ETextureCreateFlags::RenderTargetable | ETextureCreateFlags::ShaderResource), TEXT("SceneColor"));
		return Texture;
	}
	void Write(RenderParallel::FRows Rows) const
	{
		FRHITexture* RHI = Texture ? Texture->GetRHI() : nullptr;
		if (!RHI) return;
		const int32 W = Color->Width;
		Rows.ForEach(Color->Height, [&](int32 Y) {
			thread_local TArray<float> Pixels;
			Pixels.SetNumUninitialized(W * 4);
			const int32 Offset = Y * W;
			const float* const Source[4] = {Color->R.GetData() + Offset, Color->G.GetData() + Offset, Color->B.GetData() + Offset, Color->A.GetData() + Offset};
			InterleaveRow(Source, W, Pixels.GetData());
			StoreHalves(Pixels.GetData(), reinterpret_cast<uint16*>(RHI->GetData() + int64(Y) * RHI->GetRowBytes()), W * 4);
		});
	}

private:
	const FColorPlanes* Color = nullptr;
	FRDGTextureRef Texture = nullptr;
};

// The picture a tonemap callback returned, back into the chain's colour planes (sized to its rectangle by Prepare
// on the render thread); then its rows on any threads, each row from its own row of the texture.
class FDownloadPass
{
public:
	bool Prepare(const FScreenPassTexture& Texture, FColorPlanes& InColor)
	{
		RHI = Texture.Texture ? Texture.Texture->GetRHI() : nullptr;
		if (!RHI) return false;
		Color = &InColor;
		Rect = Texture.ViewRect;
		Color->Allocate(Rect.Width(), Rect.Height());
		return true;
	}
	void Read(RenderParallel::FRows Rows) const
	{
		Rows.ForEach(Color->Height, [&](int32 Y) { ReadRow(Y); });
	}

private:
	void ReadRow(int32 Y) const
	{
		const EPixelFormat Format = RHI->GetFormat();
		const int32 Bytes = GetPixelFormatBytes(Format);
		const uint8* Row = RHI->GetData() + int64(Y + Rect.Min.Y) * RHI->GetRowBytes() + int64(Rect.Min.X) * Bytes;
		const int32 W = Rect.Width(), Offset = Y * W;
		float* const Planes[4] = {Color->R.GetData() + Offset, Color->G.GetData() + Offset, Color->B.GetData() + Offset, Color->A.GetData() + Offset};
		if (Format != PF_FloatRGBA)
		{
			for (int32 X = 0; X < W; ++X)
			{
				const FLinearColor C = ReadTexel(Format, Row + int64(X) * Bytes);
				Planes[0][X] = C.R; Planes[1][X] = C.G; Planes[2][X] = C.B; Planes[3][X] = C.A;
			}
			return;
		}
		// Half floats to RGBA floats, then the four channels apart.
		thread_local TArray<float> Pixels;
		Pixels.SetNumUninitialized(W * 4);
		LoadHalves(reinterpret_cast<const uint16*>(Row), Pixels.GetData(), W * 4);
		DeinterleaveRow(Pixels.GetData(), W, Planes);
	}

	FRHITexture* RHI = nullptr;
	FColorPlanes* Color = nullptr;
	FIntRect Rect;
};

// The view's picture into its rectangle of the target: bilinear when the render size differs; half-float targets
// receive linear colour (their readers encode it; bDisplayEncoded says whether the picture must be decoded first),
// 8-bit targets the display colour (the picture is display-encoded for them). Prepared once per view on the render
// thread; its rows then run on the workers, and at the render size each row reads only its own row of the picture.
class FOutputPass
{
public:
	void Prepare(const FColorPlanes& InColor, const FIntRect& InOutRect, FRHITexture& InTarget, bool bInDisplayEncoded)
	{
		Color = &InColor;
		OutRect = InOutRect;
		Target = &InTarget;
		bDisplayEncoded = bInDisplayEncoded;
		Format = Target->GetFormat();
		Bytes = GetPixelFormatBytes(Format);
		const FIntPoint TargetSize = Target->GetSizeXY();
		X0 = FMath::Max(0, OutRect.Min.X);
		X1 = FMath::Min(TargetSize.X, OutRect.Max.X);
		Y0 = FMath::Max(0, OutRect.Min.Y);
		Y1 = FMath::Min(TargetSize.Y, OutRect.Max.Y);
		bEmpty = Bytes <= 0 || X0 >= X1 || Y0 >= Y1;
		const int32 W = Color->Width, Count = X1 - X0;
		bSame = W == OutRect.Width() && Color->Height == OutRect.Height();
		if (bEmpty || bSame) return;
		// The source columns and weights of each target column (bilinear upscale).
		ColumnA.SetNumUninitialized(Count);
		ColumnB.SetNumUninitialized(Count);
		ColumnWeight.SetNumUninitialized(Count);
		for (int32 I = 0; I < Count; ++I)
		{
			const float U = (float(X0 + I - OutRect.Min.X) + 0.5f) * float(W) / float(OutRect.Width()) - 0.5f;
			ColumnA[I] = FMath::Clamp(int32(std::floor(U)), 0, W - 1);
			ColumnB[I] = FMath::Min(ColumnA[I] + 1, W - 1);
			ColumnWeight[I] = FMath::Clamp(U - float(ColumnA[I]), 0.0f, 1.0f);
		}
	}
	// True when the picture is at the view's size, so a band of its rows can be written as soon as it is done.
	bool IsRowLocal() const { return bSame; }
	// The target rows that rows [Begin, End) of the picture cover (at the view's size), or all rows.
	void Write(RenderParallel::FRows PictureRows) const
	{
		if (bEmpty) return;
		if (PictureRows.IsAll())
		{
			RenderParallel::ParallelFor(Y1 - Y0, [&](int32 Row) { WriteRow(Y0 + Row); });
			return;
		}
		check(bSame);
		for (int32 Y = FMath::Max(Y0, PictureRows.Begin + OutRect.Min.Y); Y < FMath::Min(Y1, PictureRows.End + OutRect.Min.Y); ++Y) WriteRow(Y);
	}

private:
	void WriteRow(int32 Y) const
	{
		const int32 W = Color->Width, H = Color->Height, Count = X1 - X0;
		const TArray<float>* Planes[4] = {&Color->R, &Color->G, &Color->B, &Color->A};
		// Half-float targets take linear colour: a display-encoded picture is decoded on the way.
		const bool bDecode = Format == PF_FloatRGBA && bDisplayEncoded;
		// The row as interleaved RGBA floats.
		thread_local TArray<float> Pixels;
		Pixels.SetNumUninitialized(Count * 4);
		float* P = Pixels.GetData();
		if (bSame)
		{
			const int32 Offset = (Y - OutRect.Min.Y) * W + (X0 - OutRect.Min.X);
			const float* Source[4] = {Planes[0]->GetData() + Offset, Planes[1]->GetData() + Offset, Planes[2]->GetData() + Offset, Planes[3]->GetData() + Offset};
			if (bDecode)
			{
				// Decoded a plane's row at a time, before the rows are interleaved.
				thread_local TArray<float> Decoded;
				Decoded.SetNumUninitialized(Count * 3);
				for (int32 K = 0; K < 3; ++K)
				{
					float* Row = Decoded.GetData() + K * Count;
					std::memcpy(Row, Source[K], sizeof(float) * size_t(Count));
					DisplayEncoding::Decoder().LookupSpan(Row, Count);
					Source[K] = Row;
				}
			}
			InterleaveRow(Source, Count, P);
		}
		else
		{
			const float V = (float(Y - OutRect.Min.Y) + 0.5f) * float(H) / float(OutRect.Height()) - 0.5f;
			const int32 IY = FMath::Clamp(int32(std::floor(V)), 0, H - 1), JY = FMath::Min(IY + 1, H - 1);
			const float FY = FMath::Clamp(V - float(IY), 0.0f, 1.0f);
			for (int32 K = 0; K < 4; ++K)
			{
				const float* Top = Planes[K]->GetData() + IY * W;
				const float* Bottom = Planes[K]->GetData() + JY * W;
				for (int32 I = 0; I < Count; ++I)
				{
					const int32 A = ColumnA[I], B = ColumnB[I];
					const float FX = ColumnWeight[I];
					const float T = Top[A] + (Top[B] - Top[A]) * FX;
					const float D = Bottom[A] + (Bottom[B] - Bottom[A]) * FX;
					P[I * 4 + K] = T + (D - T) * FY;
				}
			}
		}
		uint8* Dest = Target->GetData() + int64(Y) * Target->GetRowBytes() + int64(X0) * Bytes;
		if (Format == PF_FloatRGBA)
		{
			const DisplayEncoding::FTable& Decoder = DisplayEncoding::Decoder();
			for (int32 I = 0; I < Count && bDecode && !bSame; ++I)
			{
				P[I * 4 + 0] = Decoder.Lookup(P[I * 4 + 0]);
				P[I * 4 + 1] = Decoder.Lookup(P[I * 4 + 1]);
				P[I * 4 + 2] = Decoder.Lookup(P[I * 4 + 2]);
			}
			StoreHalves(P, reinterpret_cast<uint16*>(Dest), Count * 4);
			return;
		}
		WriteTexelRow(Format, reinterpret_cast<const FLinearColor*>(P), Count, Dest);
	}

	const FColorPlanes* Color = nullptr;
	FIntRect OutRect;
	FRHITexture* Target = nullptr;
	bool bDisplayEncoded = false, bSame = true, bEmpty = true;
	EPixelFormat Format = PF_Unknown;
	int32 Bytes = 0, X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
	TArray<int32> ColumnA, ColumnB;
	TArray<float> ColumnWeight;
};

// A loop over bands whose second stage reads a row of the bands beside it: First runs on every band, and Second on
// each band once First has run on it and on its neighbours, on the thread that ran the last of those three.
class FBandsAround
{
public:
	template <typename FFirst, typename FSecond>
	void Run(int32 NumBands, FFirst&& First, FSecond&& Second)
	{
		if (NumBands > Capacity)
		{
			Pending = std::make_unique<std::atomic<int32>[]>(size_t(NumBands));
			Capacity = NumBands;
		}
		// The first stages still to run among each band and its neighbours.
		for (int32 Band = 0; Band < NumBands; ++Band) Pending[Band].store(1 + (Band > 0 ? 1 : 0) + (Band + 1 < NumBands ? 1 : 0), std::memory_order_relaxed);
		RenderParallel::ParallelFor(NumBands, [&](int32 Band) {
			First(FBasePassInput::RowsOfBand(Band));
			for (int32 Near = FMath::Max(Band - 1, 0); Near <= FMath::Min(Band + 1, NumBands - 1); ++Near)
			{
				// The last of the three counts down: every write of the other two happened before it.
				if (Pending[Near].fetch_sub(1, std::memory_order_acq_rel) == 1) Second(FBasePassInput::RowsOfBand(Near));
			}
		}, 1);
	}

private:
	std::unique_ptr<std::atomic<int32>[]> Pending;
	int32 Capacity = 0;
};

// What the render thread keeps from view to view, so no stage faults in a frame-sized buffer anew: planes of a
// size already seen are reused.
struct FViewBuffers
{
	FGBuffer G;
	FColorPlanes Color, AntiAliased;
	FBasePassInput BasePass;
	SceneStages::FExposureMeter ExposureMeter;
	FBandsAround AntiAliasingBands;
	FOutputPass Output;
};

void RenderView(FFamilySnapshot& Snapshot, FViewSnapshot& V, FRDGBuilder& GraphBuilder, FRHITexture& Target)
{
	FSceneViewFamily& Family = *Snapshot.Family;
	FSceneView& View = *V.View;
	const FEngineShowFlags& Flags = Family.EngineShowFlags;
	FSceneViewStateHistory* History = View.State ? &View.State->GetHistory_RenderThread() : nullptr;
	const bool bPostProcessing = Flags.PostProcessing;
	const EAntiAliasingMethod AA = bPostProcessing && Flags.AntiAliasing ? View.AntiAliasingMethod : AAM_None;
	const bool bTemporal = (AA == AAM_TemporalAA || AA == AAM_TSR) && History;
	const int32 FrameIndex = History ? History->FrameIndex.load() : 0;
	const FVector2D Jitter = bTemporal ? SceneStages::GetTemporalJitter(FrameIndex) : FVector2D(0, 0);

	// Bound here, so the workers' loops use the render thread's buffers and not thread-locals of their own.
	static thread_local FViewBuffers RenderThreadBuffers;
	FViewBuffers& Buffers = RenderThreadBuffers;
	FGBuffer& G = Buffers.G;
	FColorPlanes& Color = Buffers.Color;
	// The material planes only for the stages that read them as images.
	G.Allocate(V.RenderSize.X, V.RenderSize.Y, Family.ViewMode == VMI_VisualizeBuffer || (bPostProcessing && V.Materials.Num() > 0));
	Color.Allocate(G.Width, G.Height);
	const TArray<const FPrimitiveSceneProxy*> Primitives = SceneStages::GatherVisiblePrimitives(*Snapshot.Scene, View);
	SceneStages::PrepareBasePass(Primitives, View, View.ViewMatrices.GetViewProjectionMatrix(), Jitter, G, Buffers.BasePass);

	// The extensions say which passes they follow, for each view once; only the tonemap pass has callbacks here.
	FAfterPassCallbackDelegateArray TonemapCallbacks;
	for (int32 Pass = 0; Pass < int32(EPostProcessingPass::MAX); ++Pass)
	{
		FAfterPassCallbackDelegateArray Callbacks;
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : Family.ViewExtensions)
		{
			Extension->SubscribeToPostProcessingPass(EPostProcessingPass(Pass), View, Callbacks, Pass == int32(EPostProcessingPass::Tonemap));
		}
		if (Pass == int32(EPostProcessingPass::Tonemap)) TonemapCallbacks = MoveTemp(Callbacks);
	}
	// Display colour is what the stages after the tone curve read and what 8-bit targets hold; a half-float target
	// that none of those stages touches takes the curve's linear result as it is, without a round trip through sRGB.
	const bool bAfterTonemapMaterials = bPostProcessing && std::any_of(V.Materials.begin(), V.Materials.end(), [](const FRenderPostMaterial& M) {
		return !M.bBeforeTonemapping && M.Weight > 0.0f && M.Proxy;
	});
	const bool bDisplayEncode = Target.GetFormat() != PF_FloatRGBA || TonemapCallbacks.Num() > 0 || bAfterTonemapMaterials || AA != AAM_None;
	const bool bCallbacks = TonemapCallbacks.Num() > 0;
	const bool bAntiAliasing = AA != AAM_None;
	// Every stage up to the anti-aliasing reads its own row of the ones before (but the buffer overview, which reads
	// the whole G-buffer, the eye's adaptation, which measures the whole picture before the curve, and the tonemap
	// callbacks, which take the whole picture), so loops over bands run them back to back while a band's rows are
	// in cache; the anti-aliasing reads the rows around its own and follows each band once its neighbours are done.
	const bool bColorNeedsWholeGBuffer = Family.ViewMode == VMI_VisualizeBuffer;
	const bool bAdapt = Family.ViewMode != VMI_VisualizeBuffer && V.bAutoExposure && SceneStages::AppliesToneCurve(Family);
	FOutputPass& Output = Buffers.Output;
	auto LightStages = [&](RenderParallel::FRows Rows) {
		if (!bColorNeedsWholeGBuffer) SceneStages::RenderBasePass(Buffers.BasePass, G, Rows);
		SceneStages::RenderSceneColor(G, *Snapshot.Scene, Family, View, Color, Rows);
		if (bPostProcessing) SceneStages::ApplyPostProcessMaterials(V.Materials, true, G, Color, View.WorldToMetersScale, Rows);
	};
	float Exposure = V.Exposure;
	auto ToneStages = [&](RenderParallel::FRows Rows) {
		if (Family.ViewMode == VMI_VisualizeBuffer) SceneStages::EncodeForDisplay(Color, bDisplayEncode, Rows);
		else SceneStages::ApplyToneCurve(Family, Exposure, View.FinalPostProcessSettings.SceneColorTint, bDisplayEncode, Color, Rows);
	};
	auto AfterTonemap = [&](RenderParallel::FRows Rows) {
		if (bPostProcessing) SceneStages::ApplyPostProcessMaterials(V.Materials, false, G, Color, View.WorldToMetersScale, Rows);
	};
	const bool bOutputInBands = !bAntiAliasing && !bCallbacks;
	if (bOutputInBands) Output.Prepare(Color, V.OutputRect, Target, bDisplayEncode);
	const bool bWriteInBands = bOutputInBands && Output.IsRowLocal();
	// Over the picture's bands (the colour's height: a tonemap callback may return a picture of another size).
	auto ForEachBand = [&](auto&& Body) {
		RenderParallel::ParallelFor(Buffers.BasePass.NumBands(Color.Height), [&](int32 Band) {
			Body(FBasePassInput::RowsOfBand(Band));
		}, 1);
	};
	// The callbacks take the toned picture as a texture, filled band by band.
	FUploadPass Upload;
	const FRDGTextureRef Uploaded = bCallbacks ? Upload.Prepare(GraphBuilder, Color) : nullptr;
	auto FinishStages = [&](RenderParallel::FRows Rows) {
		ToneStages(Rows);
		if (bCallbacks)
		{
			Upload.Write(Rows);
			return;
		}
		AfterTonemap(Rows);
		if (bWriteInBands) Output.Write(Rows);
	};
	// The anti-aliasing reads the finished picture a row beyond its own on either side: it runs in the loop that
	// finishes the picture (after the tonemap callbacks, if any), on each band as soon as the bands beside it are done.
	const bool bAntiAliasInBands = bAntiAliasing && !bCallbacks;
	SceneStages::FAntiAliasingPass AAPass;
	bool bAntiAliasedRowLocal = false;
	auto PrepareAntiAliasing = [&] {
		SceneStages::PrepareAntiAliasing(AA, bTemporal ? History : nullptr, View.ViewMatrices.GetViewProjectionMatrix(), Color.Width, Color.Height, AAPass);
		Buffers.AntiAliased.Allocate(Color.Width, Color.Height);
		Output.Prepare(Buffers.AntiAliased, V.OutputRect, Target, bDisplayEncode);
		bAntiAliasedRowLocal = Output.IsRowLocal();
	};
	auto AntiAliasStages = [&](RenderParallel::FRows Rows) {
		SceneStages::ApplyAntiAliasing(AAPass, Color, Buffers.AntiAliased, Rows);
		if (bAntiAliasedRowLocal) Output.Write(Rows);
	};
	// Body over the bands, each band then anti-aliased (when asked) once the bands beside it are done.
	auto ForEachBandThenAntiAlias = [&](bool bThenAntiAlias, auto&& Body) {
		if (bThenAntiAlias) Buffers.AntiAliasingBands.Run(Buffers.BasePass.NumBands(Color.Height), Body, AntiAliasStages);
		else ForEachBand(Body);
	};
	if (bAntiAliasInBands) PrepareAntiAliasing();
	if (bColorNeedsWholeGBuffer) SceneStages::RenderBasePass(Buffers.BasePass, G);
	if (bAdapt)
	{
		// The eye's adaptation is measured on each band as it is lit, before the curve.
		SceneStages::BeginExposureMeter(Color, Buffers.ExposureMeter);
		ForEachBand([&](RenderParallel::FRows Rows) {
			LightStages(Rows);
			SceneStages::MeasureExposure(Color, Buffers.ExposureMeter, Rows);
		});
		Exposure *= SceneStages::AdaptedExposure(Buffers.ExposureMeter);
		ForEachBandThenAntiAlias(bAntiAliasInBands, FinishStages);
	}
	else
	{
		ForEachBandThenAntiAlias(bAntiAliasInBands, [&](RenderParallel::FRows Rows) {
			LightStages(Rows);
			FinishStages(Rows);
		});
	}

	// The tonemap pass: the subscribed callbacks run after it, and the chain continues with what they return.
	if (bCallbacks)
	{
		FScreenPassTexture Current(Uploaded);
		for (FAfterPassCallbackDelegate& Callback : TonemapCallbacks)
		{
			FPostProcessMaterialInputs Inputs;
			Inputs.SetInput(EPostProcessMaterialInput::SceneColor, Current);
			if (Callback.IsBound()) Current = Callback.Execute(GraphBuilder, View, Inputs);
		}
		// What they return comes back band by band, each band finished and anti-aliased as in the loop above.
		FDownloadPass Download;
		const bool bDownload = Current.IsValid() && Download.Prepare(Current, Color);
		auto AfterCallbacks = [&](RenderParallel::FRows Rows) {
			if (bDownload) Download.Read(Rows);
			AfterTonemap(Rows);
		};
		if (bAntiAliasing) PrepareAntiAliasing();
		ForEachBandThenAntiAlias(bAntiAliasing, AfterCallbacks);
	}

	if (bAntiAliasing)
	{
		SceneStages::FinishAntiAliasing(AAPass);
		if (!bAntiAliasedRowLocal) Output.Write(RenderParallel::FRows::All());
	}
	else if (!bWriteInBands)
	{
		Output.Prepare(Color, V.OutputRect, Target, bDisplayEncode);
		Output.Write(RenderParallel::FRows::All());
	}
	if (History) History->FrameIndex.store(FrameIndex + 1);
}

void RenderFamily_RenderThread(FRHICommandListImmediate& RHICmdList, FFamilySnapshot& Snapshot)
{
	FRHITexture* Target = Snapshot.Target->GetRenderTargetTexture().GetReference();
	// Without a target texture or scene nothing runs, the extension hooks included.
	if (!Target || !Snapshot.Scene) return;
	FRDGBuilder GraphBuilder(RHICmdList, RDG_EVENT_NAME("SceneRenderer"));
	FSceneViewFamily& Family = *Snapshot.Family;
	for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : Family.ViewExtensions) Extension->PreRenderViewFamily_RenderThread(GraphBuilder, Family);
	for (FViewSnapshot& V : Snapshot.Views)
	{
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : Family.ViewExtensions) Extension->PreRenderView_RenderThread(GraphBuilder, *V.View);
		RenderView(Snapshot, V, GraphBuilder, *Target);
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : Family.ViewExtensions) Extension->PostRenderView_RenderThread(GraphBuilder, *V.View);
	}
	for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : Family.ViewExtensions) Extension->PostRenderViewFamily_RenderThread(GraphBuilder, Family);
	// Executed after the last hook, so passes added by any of them are part of the graph.
	GraphBuilder.Execute();
	// The views were written straight into the target's memory, not by a graph pass, so its
	// tracked state is set by hand.
	Target->SetTrackedAccess(ERHIAccess::RTV);
}
} // namespace

void FSceneRenderer::BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily)
{
	if (!ViewFamily || !ViewFamily->RenderTarget) return;
	for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily->ViewExtensions) Extension->BeginRenderViewFamily(*ViewFamily);

	// The render thread gets its own family and views.
	std::shared_ptr<FFamilySnapshot> Snapshot = std::make_shared<FFamilySnapshot>();
	FSceneViewFamily::ConstructionValues Values(ViewFamily->RenderTarget, ViewFamily->Scene, ViewFamily->EngineShowFlags);
	Values.SetTime(ViewFamily->GetTime()).SetRealtimeUpdate(ViewFamily->bRealtimeUpdate).SetResolveScene(ViewFamily->bResolveScene);
	Snapshot->Family = std::make_unique<FSceneViewFamily>(Values);
	FSceneViewFamily& Copy = *Snapshot->Family;
	Copy.ViewMode = ViewFamily->ViewMode;
	Copy.SceneCaptureSource = ViewFamily->SceneCaptureSource;
	Copy.bOverrideVirtualTextureThrottle = ViewFamily->bOverrideVirtualTextureThrottle;
	Copy.ViewExtensions = ViewFamily->ViewExtensions;
	Snapshot->Target = ViewFamily->RenderTarget;
	Snapshot->Scene = ViewFamily->Scene;
	const ISceneViewFamilyScreenPercentage* ScreenPercentage = ViewFamily->GetScreenPercentageInterface();
	Snapshot->ResolutionFraction = ScreenPercentage && ViewFamily->EngineShowFlags.ScreenPercentage
		? FMath::Clamp(ScreenPercentage->GetPrimaryResolutionFraction_RenderThread(), 0.01f, 1.0f) : 1.0f;
	for (const FSceneView* View : ViewFamily->Views)
	{
		if (!View) continue;
		Snapshot->ViewCopies.push_back(std::make_unique<FSceneView>(*View));
		FSceneView* ViewCopy = Snapshot->ViewCopies.back().get();
		ViewCopy->Family = &Copy;
		Copy.Views.Add(ViewCopy);
		FViewSnapshot V;
		V.View = ViewCopy;
		V.OutputRect = View->UnscaledViewRect;
		V.RenderSize = FIntPoint(FMath::Max(1, FMath::RoundToInt(View->UnscaledViewRect.Width() * Snapshot->ResolutionFraction)),
			FMath::Max(1, FMath::RoundToInt(View->UnscaledViewRect.Height() * Snapshot->ResolutionFraction)));
		const FPostProcessSettings& Settings = View->FinalPostProcessSettings;
		V.Exposure = std::pow(2.0f, Settings.AutoExposureBias);
		V.bAutoExposure = Settings.AutoExposureMethod != AEM_Manual && ViewFamily->EngineShowFlags.EyeAdaptation;
		for (const FWeightedBlendable& Blendable : Settings.WeightedBlendables.Array)
		{
			const UMaterialInterface* Material = Cast<UMaterialInterface>(Blendable.Object);
			if (!IsValid(Material) || Blendable.Weight <= 0.0f || Material->GetMaterialDomain() != MD_PostProcess) continue;
			FRenderPostMaterial Post;
			Post.Proxy = Material->GetRenderProxy();
			Post.Weight = Blendable.Weight;
			Post.bBeforeTonemapping = Material->GetBlendableLocation() == BL_SceneColorAfterDOF || Material->GetBlendableLocation() == BL_SceneColorBeforeDOF;
			Post.Priority = Material->GetBlendablePriority();
			V.Materials.Add(Post);
		}
		std::stable_sort(V.Materials.begin(), V.Materials.end(), [](const FRenderPostMaterial& A, const FRenderPostMaterial& B) { return A.Priority < B.Priority; });
		Snapshot->Views.Add(V);
	}
	Record(*ViewFamily, *Snapshot);
	ENQUEUE_RENDER_COMMAND(RenderViewFamily)([Snapshot](FRHICommandListImmediate& RHICmdList) { RenderFamily_RenderThread(RHICmdList, *Snapshot); });
}

// Returns a copy made under the lock, so the caller can walk it while new families are submitted.
TArray<FSceneRenderRecord> FSceneRenderRecord::GetRecords()
{
	std::lock_guard<std::mutex> Lock(GRecordMutex);
	return GRecords;
}

void FSceneRenderRecord::ClearRecords()
{
	std::lock_guard<std::mutex> Lock(GRecordMutex);
	GRecords.Reset();
}
