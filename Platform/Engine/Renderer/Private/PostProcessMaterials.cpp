/*
 * Blends post-process material graphs into the colour planes in place, one material after another,
 * so a later one reads what the earlier ones left. For each row it points the graph's inputs at
 * slices of the colour and G-buffer planes, evaluates the whole row into a separate result, then
 * mixes that into the colour by the material's weight. A row reads and writes its own pixels only
 * and the working arrays belong to the thread, so rows can run in any order.
 */
#include "RenderParallel.h"
#include "SceneRenderStages.h"

#include <algorithm>

void SceneStages::ApplyPostProcessMaterials(const TArray<FRenderPostMaterial>& Materials, bool bBeforeTonemapping, const FGBuffer& G, FColorPlanes& Color,
	float WorldToMetersScale, RenderParallel::FRows Rows)
{
	const int32 W = Color.Width, H = Color.Height;
	for (const FRenderPostMaterial& Material : Materials)
	{
		if (Material.bBeforeTonemapping != bBeforeTonemapping || Material.Weight <= 0.0f || !Material.Proxy) continue;
		const FMaterialRenderData& Data = Material.Proxy->GetData();
		const FMaterialExpressionGraph* Graph = Data.PostProcessGraph.Get();
		if (!Graph || !Graph->IsValid()) continue;
		const bool bScreenUV = (Graph->GetUsedInputs() & (1u << uint32(EMaterialSceneInput::ScreenUV))) != 0;
		// Capped so that the blend cannot overshoot the graph's result: a weight of 3 acts as 1.
		const float Weight = FMath::Min(Material.Weight, 1.0f);
		const bool bKeepAlpha = true;
		// The graph reads the chain's colour as it was before this material, row by row.
		Rows.ForEach(H, [&](int32 Y) {
			const int32 Offset = Y * W;
			// The view constants and screen coordinates as rows of this worker's own, never a plane per frame.
			thread_local TArray<float> MetersScaleRow, ScreenU, ScreenV;
			// One value fills the whole row, so comparing the first element is enough to know that
			// it is current; W > 0 guards that read.
			if (MetersScaleRow.Num() != W || (W > 0 && MetersScaleRow[0] != WorldToMetersScale))
			{
				MetersScaleRow.SetNumUninitialized(W);
				for (float& Value : MetersScaleRow) Value = WorldToMetersScale;
			}
			FMaterialInputSpan Inputs[int32(EMaterialSceneInput::Num)];
			// An empty plane becomes null instead of an offset from no data; the G-buffer's
			// material planes are empty unless a stage needs them.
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
			Inputs[int32(EMaterialSceneInput::WorldToMetersScale)].Planes[0] = MetersScaleRow.GetData();
			if (bScreenUV)
			{
				ScreenU.SetNumUninitialized(W);
				ScreenV.SetNumUninitialized(W);
				for (int32 X = 0; X < W; ++X)
				{
					// Pixel centres: with W = 4, X = 0 gives 0.125 and X = 3 gives 0.875.
					ScreenU[X] = (float(X) + 0.5f) / float(W);
					ScreenV[X] = (float(Y) + 0.5f) / float(H);
				}
				Inputs[int32(EMaterialSceneInput::ScreenUV)].Planes[0] = ScreenU.GetData();
				Inputs[int32(EMaterialSceneInput::ScreenUV)].Planes[1] = ScreenV.GetData();
			}
			thread_local TArray<float> Scratch, Result;
			// Four channels back to back, W floats each. The inputs point into Color itself, so
			// writing there directly would destroy the old values that the blend still needs.
			Result.SetNumUninitialized(W * 4);
			float* Out[4] = {Result.GetData(), Result.GetData() + W, Result.GetData() + 2 * W, Result.GetData() + 3 * W};
			Graph->Evaluate(W, Inputs, Data.ParameterValues, Out, Scratch);
			float* Dest[4] = {Color.R.GetData() + Offset, Color.G.GetData() + Offset, Color.B.GetData() + Offset, Color.A.GetData() + Offset};
			// Alpha keeps its old value. With an old value of 0.2, a result of 0.6 and a weight of
			// 0.5, a channel becomes 0.4.
			for (int32 C = 0; C < (bKeepAlpha ? 3 : 4); ++C)
				for (int32 X = 0; X < W; ++X) Dest[C][X] += (Out[C][X] - Dest[C][X]) * Weight;
		});
	}
}
