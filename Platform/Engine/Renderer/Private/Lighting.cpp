#include "LightSceneProxy.h"
#include "RenderParallel.h"
#include "SceneInterface.h"
#include "SceneRenderStages.h"

#include <cmath>

namespace
{
constexpr float InvPi = 0.31830988618f;

// The buffer a visualisation shows, as a colour.
bool VisualizeBufferAt(const FGBuffer& G, int32 I, const FName& Name, float Out[3])
{
	const FString S = Name.ToString();
	if (S == TEXT("BaseColor")) { Out[0] = G.BaseR[I]; Out[1] = G.BaseG[I]; Out[2] = G.BaseB[I]; }
	else if (S == TEXT("WorldNormal")) { Out[0] = G.NormalX[I] * 0.5f + 0.5f; Out[1] = G.NormalY[I] * 0.5f + 0.5f; Out[2] = G.NormalZ[I] * 0.5f + 0.5f; }
	else if (S == TEXT("Metallic")) { Out[0] = Out[1] = Out[2] = G.Metallic[I]; }
	else if (S == TEXT("Roughness")) { Out[0] = Out[1] = Out[2] = G.Roughness[I]; }
	else if (S == TEXT("Specular")) { Out[0] = Out[1] = Out[2] = G.Specular[I]; }
	else if (S == TEXT("SceneDepth")) { Out[0] = Out[1] = Out[2] = FMath::Min(1.0f, G.ViewZ[I] / 10000.0f); }
	else if (S == TEXT("CustomDepth")) { Out[0] = Out[1] = Out[2] = FMath::Min(1.0f, G.CustomZ[I] / 10000.0f); }
	else if (S == TEXT("CustomStencil")) { Out[0] = Out[1] = Out[2] = G.Stencil[I] / 255.0f; }
	else return false;
	return true;
}
} // namespace

void SceneStages::RenderSceneColor(const FGBuffer& G, const FSceneInterface& Scene, const FSceneViewFamily& Family, const FSceneView& View, FColorPlanes& Out)
{
	const FEngineShowFlags& Flags = Family.EngineShowFlags;
	const int32 W = G.Width, H = G.Height;
	const bool bLit = Family.ViewMode != VMI_Unlit && Family.ViewMode != VMI_VisualizeBuffer && Flags.Lighting;
	const bool bVisualize = Family.ViewMode == VMI_VisualizeBuffer;
	TArray<const FLightSceneProxy*> Lights;
	for (const FLightSceneProxy* Light : Scene.GetLights_RenderThread())
	{
		if (Light->Kind == ELightKind::Directional && !Flags.DirectionalLights) continue;
		if (Light->Kind == ELightKind::Point && !Flags.PointLights) continue;
		if (Light->Kind == ELightKind::Sky && !Flags.SkyLighting) continue;
		Lights.Add(Light);
	}
	const bool bSpecular = Flags.Specular;
	const bool bDiffuse = Flags.Diffuse;
	const FVector Eye = View.ViewMatrices.GetViewOrigin();
	// Without a name the visualisation shows an overview: base colour, normal, metallic / roughness, specular, depth.
	static const FName Overview[6] = {FName(TEXT("BaseColor")), FName(TEXT("WorldNormal")), FName(TEXT("Metallic")),
		FName(TEXT("Roughness")), FName(TEXT("Specular")), FName(TEXT("SceneDepth"))};
	const bool bOverview = bVisualize && (View.CurrentBufferVisualizationMode.IsNone());
	RenderParallel::ParallelFor(H, [&](int32 Y) {
		for (int32 X = 0; X < W; ++X)
		{
			const int32 I = Y * W + X;
			float C[3] = {0, 0, 0};
			if (bVisualize)
			{
				if (bOverview)
				{
					// 3 x 2 tiles, each the whole view scaled down.
					const int32 TX = X * 3 / W, TY = Y * 2 / H;
					const int32 SX = FMath::Min(W - 1, (X - TX * W / 3) * 3), SY = FMath::Min(H - 1, (Y - TY * H / 2) * 2);
					VisualizeBufferAt(G, SY * W + SX, Overview[TY * 3 + TX], C);
				}
				else if (!VisualizeBufferAt(G, I, View.CurrentBufferVisualizationMode, C))
				{
					C[0] = G.BaseR[I]; C[1] = G.BaseG[I]; C[2] = G.BaseB[I];
				}
			}
			else if (G.TriangleId[I] < 0)
			{
				C[0] = View.BackgroundColor.R; C[1] = View.BackgroundColor.G; C[2] = View.BackgroundColor.B;
			}
			else if (!bLit || G.Unlit[I] > 0)
			{
				C[0] = G.BaseR[I] + G.EmissiveR[I];
				C[1] = G.BaseG[I] + G.EmissiveG[I];
				C[2] = G.BaseB[I] + G.EmissiveB[I];
			}
			else
			{
				const FVector3f P(G.PosX[I], G.PosY[I], G.PosZ[I]);
				const FVector3f N(G.NormalX[I], G.NormalY[I], G.NormalZ[I]);
				const FVector3f V = (Eye - P).GetSafeNormal();
				const float Metal = G.Metallic[I], Rough = FMath::Clamp(G.Roughness[I], 0.04f, 1.0f);
				const float Base[3] = {G.BaseR[I], G.BaseG[I], G.BaseB[I]};
				float Diffuse[3], SpecColor[3];
				for (int32 K = 0; K < 3; ++K)
				{
					Diffuse[K] = bDiffuse ? Base[K] * (1.0f - Metal) : 0.0f;
					SpecColor[K] = 0.08f * G.Specular[I] * (1.0f - Metal) + Base[K] * Metal;
				}
				const float Power = FMath::Clamp(2.0f / (Rough * Rough * Rough * Rough) - 2.0f, 1.0f, 4096.0f);
				const float SpecNorm = (Power + 8.0f) * 0.125f * InvPi;
				for (const FLightSceneProxy* Light : Lights)
				{
					if (Light->Kind == ELightKind::Sky)
					{
						const float Up = float(N.Z) * 0.5f + 0.5f;
						const float Sky[3] = {Light->LowerColor.R + (Light->Color.R - Light->LowerColor.R) * Up,
							Light->LowerColor.G + (Light->Color.G - Light->LowerColor.G) * Up, Light->LowerColor.B + (Light->Color.B - Light->LowerColor.B) * Up};
						for (int32 K = 0; K < 3; ++K) C[K] += Diffuse[K] * Sky[K] + (bSpecular ? SpecColor[K] * Sky[K] * 0.25f : 0.0f);
						continue;
					}
					FVector3f L;
					float Attenuation = 1.0f;
					if (Light->Kind == ELightKind::Directional) L = -Light->Direction;
					else
					{
						const FVector3f ToLight = FVector3f(Light->Position) - P;
						const float Dist2 = float(ToLight.SizeSquared());
						const float Dist = std::sqrt(Dist2);
						if (Dist >= Light->Radius || Dist <= 0) continue;
						L = ToLight / Dist;
						const float Window = 1.0f - (Dist / Light->Radius) * (Dist / Light->Radius);
						// Inverse square in metres, windowed to zero at the radius.
						Attenuation = Window * Window / FMath::Max(Dist2 * 1e-4f, 0.01f);
					}
					const float NdotL = float(N | L);
					if (NdotL <= 0) continue;
					const FVector3f Hv = (L + V).GetSafeNormal();
					const float NdotH = FMath::Max(0.0f, float(N | Hv));
					const float Spec = bSpecular ? SpecNorm * std::pow(NdotH, Power) * Light->SpecularScale : 0.0f;
					const float Light3[3] = {Light->Color.R, Light->Color.G, Light->Color.B};
					for (int32 K = 0; K < 3; ++K) C[K] += (Diffuse[K] + SpecColor[K] * Spec) * NdotL * Light3[K] * Attenuation;
				}
				C[0] += G.EmissiveR[I]; C[1] += G.EmissiveG[I]; C[2] += G.EmissiveB[I];
			}
			Out.R[I] = C[0]; Out.G[I] = C[1]; Out.B[I] = C[2]; Out.A[I] = 1.0f;
		}
	});
}
