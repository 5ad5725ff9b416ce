/*
 * Blends the post-process materials of one side of the tone curve into the colour planes, one
 * material after another, so each reads what the one before it left. A qualifying material has its
 * graph evaluated row by row in parallel, with G-buffer planes and screen coordinates as inputs.
 * Each row is evaluated into a per-thread buffer first and then blended over its own pixels, so
 * rows never touch each other.
 */
#include "RenderParallel.h"
#include "SceneRenderStages.h"

#include <algorithm>

void SceneStages::ApplyPostProcessMaterials(const TArray<FRenderPostMaterial>& Materials, bool bBeforeTonemapping, const FGBuffer& G, FColorPlanes& Color)
{
	const int32 W = Color.Width, H = Color.Height;
	TArray<float> ScreenU, ScreenV;
	for (const FRenderPostMaterial& Material : Materials)
	{
		if (Material.bBeforeTonemapping != bBeforeTonemapping || Material.Weight <= 0.0f || !Material.Proxy) continue;
		const FMaterialRenderData& Data = Material.Proxy->GetData();
		const FMaterialExpressionGraph* Graph = Data.PostProcessGraph.Get();
		if (!Graph || !Graph->IsValid()) continue;
		// Coordinates are built when the first graph asks for them and reused by later materials
		// of this call. They lie at pixel centres: with W = 4, column 0 gets 0.125 and column 3
		// gets 0.875.
		if ((Graph->GetUsedInputs() & (1u << uint32(EMaterialSceneInput::ScreenUV))) && ScreenU.Num() != W * H)
		{
			ScreenU.SetNumUninitialized(W * H);
			ScreenV.SetNumUninitialized(W * H);
			RenderParallel::ParallelFor(H, [&](int32 Y) {
				for (int32 X = 0; X < W; ++X)
				{
					ScreenU[Y * W + X] = (float(X) + 0.5f) / float(W);
					ScreenV[Y * W + X] = (float(Y) + 0.5f) / float(H);
				}
			});
		}
		// A weight above 1 would push the blend past the material's result. At 0.25, a colour of
		// 0.4 and a result of 0.8 give 0.5.
		const float Weight = FMath::Min(Material.Weight, 1.0f);
		const bool bKeepAlpha = true;
		// The graph reads the chain's colour as it was before this material, row by row.
		RenderParallel::ParallelFor(H, [&](int32 Y) {
			const int32 Offset = Y * W;
			FMaterialInputSpan Inputs[int32(EMaterialSceneInput::Num)];
			// An empty plane yields null rather than an offset into nothing; the material planes
			// are empty unless the G-buffer was allocated with them.
			auto Plane = [&](const TArray<float>& A) { return A.Num() ? A.GetData() + Offset : nullptr; };
			Inputs[int32(EMaterialSceneInput::PostProcessInput0)].Planes[0] = Plane(Color.R);
			Inputs[int32(EMaterialSceneInput::PostProcessInput0)].Planes[1] = Plane(Color.G);
			Inputs[int32(EMaterialSceneInput::PostProcessInput0)].Planes[2] = Plane(Color.B);
			Inputs[int32(EMaterialSceneInput::PostProcessInput0)].Planes[3] = Plane(Color.A);
			Inputs[int32(EMaterialSceneInput::SceneDepth)].Planes[0] = Plane(G.ViewZ);
			Inputs[int32(EMaterialSceneInput::CustomDepth)].Planes[0] = Plane(G.CustomZ);
			Inputs[int32(EMaterialSceneInput::CustomStencil)].Planes[0] = Plane(G.Stencil);
			Inputs[int32(EMaterialSceneInput::WorldNormal)].Planes[0] = Plane(G.NormalX);
			Inputs[int32(EMaterialSceneInput::WorldNormal)].Planes[1] = Plane(G.NormalY);
			Inputs[int32(EMaterialSceneInput::WorldNormal)].Planes[2] = Plane(G.NormalZ);
			Inputs[int32(EMaterialSceneInput::BaseColor)].Planes[0] = Plane(G.BaseR);
			Inputs[int32(EMaterialSceneInput::BaseColor)].Planes[1] = Plane(G.BaseG);
			Inputs[int32(EMaterialSceneInput::BaseColor)].Planes[2] = Plane(G.BaseB);
			Inputs[int32(EMaterialSceneInput::Metallic)].Planes[0] = Plane(G.Metallic);
			Inputs[int32(EMaterialSceneInput::Roughness)].Planes[0] = Plane(G.Roughness);
			Inputs[int32(EMaterialSceneInput::Specular)].Planes[0] = Plane(G.Specular);
			if (ScreenU.Num())
			{
				Inputs[int32(EMaterialSceneInput::ScreenUV)].Planes[0] = ScreenU.GetData() + Offset;
				Inputs[int32(EMaterialSceneInput::ScreenUV)].Planes[1] = ScreenV.GetData() + Offset;
			}
			// The inputs point straight into the colour planes, so the graph writes to a separate
			// buffer, kept per thread to avoid an allocation for each row.
			thread_local TArray<float> Scratch, Result;
			Result.SetNumUninitialized(W * 4);
			float* Out[4] = {Result.GetData(), Result.GetData() + W, Result.GetData() + 2 * W, Result.GetData() + 3 * W};
			Graph->Evaluate(W, Inputs, Data.ParameterValues, Out, Scratch);
			float* Dest[4] = {Color.R.GetData() + Offset, Color.G.GetData() + Offset, Color.B.GetData() + Offset, Color.A.GetData() + Offset};
			// Alpha stays as it was: the graph's fourth output is computed but not blended.
			for (int32 C = 0; C < (bKeepAlpha ? 3 : 4); ++C)
				for (int32 X = 0; X < W; ++X) Dest[C][X] += (Out[C][X] - Dest[C][X]) * Weight;
		});
	}
}
