#include "Engine/StaticMesh.h"
#include "PrimitiveSceneProxy.h"
#include "Rasterizer.h"
#include "RenderParallel.h"
#include "SceneRenderStages.h"

#include <cmath>

void FGBuffer::Allocate(int32 InWidth, int32 InHeight)
{
	Width = InWidth;
	Height = InHeight;
	const int32 N = Width * Height;
	for (TArray<float>* Plane : {&DeviceZ, &ViewZ, &PosX, &PosY, &PosZ, &NormalX, &NormalY, &NormalZ, &BaseR, &BaseG, &BaseB, &Metallic, &Roughness,
			 &Specular, &EmissiveR, &EmissiveG, &EmissiveB, &Unlit, &CustomZ, &Stencil})
	{
		Plane->SetNumUninitialized(N);
	}
	TriangleId.SetNumUninitialized(N);
	CustomTriangleId.SetNumUninitialized(N);
}

void FColorPlanes::Allocate(int32 InWidth, int32 InHeight)
{
	Width = InWidth;
	Height = InHeight;
	for (TArray<float>* Plane : {&R, &G, &B, &A}) Plane->SetNumUninitialized(Width * Height);
}

namespace
{
struct FClipVertex
{
	FVector4 Clip;
	FVector3f Position;
	FVector3f Normal;
};

// Keeps the part of a polygon in front of the near plane (clip w above a small epsilon of the near distance).
int32 ClipNear(const FClipVertex* In, int32 Count, FClipVertex* Out, double MinW)
{
	int32 N = 0;
	for (int32 I = 0; I < Count; ++I)
	{
		const FClipVertex& A = In[I];
		const FClipVertex& B = In[(I + 1) % Count];
		const bool bAIn = A.Clip.W >= MinW, bBIn = B.Clip.W >= MinW;
		if (bAIn) Out[N++] = A;
		if (bAIn != bBIn)
		{
			const double T = (MinW - A.Clip.W) / (B.Clip.W - A.Clip.W);
			FClipVertex V;
			for (int32 K = 0; K < 4; ++K) V.Clip[K] = A.Clip[K] + (B.Clip[K] - A.Clip[K]) * T;
			V.Position = A.Position + (B.Position - A.Position) * T;
			V.Normal = A.Normal + (B.Normal - A.Normal) * T;
			Out[N++] = V;
		}
	}
	return N;
}
} // namespace

void SceneStages::RenderBasePass(const TArray<const FPrimitiveSceneProxy*>& Primitives, const FSceneView& View, const FMatrix& ViewProjection,
	FVector2D Jitter, FGBuffer& G)
{
	const int32 W = G.Width, H = G.Height;
	TArray<FRasterTriangle> Triangles;
	TArray<FTriangleCorners> Corners;
	TArray<FRasterSection> Sections;
	TArray<uint8> AllFilter, CustomFilter;
	const double MinW = 1e-3;
	for (const FPrimitiveSceneProxy* Proxy : Primitives)
	{
		const FStaticMeshRenderData* Mesh = Proxy->GetMeshData();
		const FMatrix& LocalToWorld = Proxy->GetLocalToWorld();
		const FMatrix NormalMatrix = LocalToWorld.Inverse().GetTransposed();
		for (int32 S = 0; S < Mesh->Sections.Num(); ++S)
		{
			const FMaterialRenderProxy* MaterialProxy = Proxy->GetSectionMaterial(S);
			FRasterSection Section;
			Section.Material = MaterialProxy ? &MaterialProxy->GetData() : nullptr;
			Section.bCustomDepth = Proxy->ShouldRenderCustomDepth();
			Section.Stencil = float(Proxy->GetCustomDepthStencilValue());
			const int32 SectionIndex = Sections.Add(Section);
			const FStaticMeshRenderData::FSection& MeshSection = Mesh->Sections[S];
			for (uint32 T = 0; T < MeshSection.NumTriangles; ++T)
			{
				FClipVertex Poly[3], Clipped[4];
				for (int32 K = 0; K < 3; ++K)
				{
					const uint32 Index = Mesh->Indices[MeshSection.FirstIndex + T * 3 + K];
					const FVector4 W4 = LocalToWorld.TransformPosition(Mesh->Positions[Index]);
					const FVector World(W4.X, W4.Y, W4.Z);
					Poly[K].Position = World;
					Poly[K].Normal = NormalMatrix.TransformVector(Mesh->Normals[Index]).GetSafeNormal();
					Poly[K].Clip = ViewProjection.TransformFVector4(FVector4(World, 1));
				}
				const int32 Count = ClipNear(Poly, 3, Clipped, MinW);
				for (int32 K = 1; K + 1 < Count; ++K)
				{
					const FClipVertex* V[3] = {&Clipped[0], &Clipped[K], &Clipped[K + 1]};
					FRasterTriangle Tri;
					FTriangleCorners C;
					bool bOutside = true;
					for (int32 J = 0; J < 3; ++J)
					{
						const double InvW = 1.0 / V[J]->Clip.W;
						Tri.X[J] = float((V[J]->Clip.X * InvW * 0.5 + 0.5) * W + Jitter.X);
						Tri.Y[J] = float((0.5 - V[J]->Clip.Y * InvW * 0.5) * H + Jitter.Y);
						Tri.Z[J] = float(V[J]->Clip.Z * InvW);
						Tri.InvW[J] = float(InvW);
						C.Position[J] = V[J]->Position;
						C.Normal[J] = V[J]->Normal;
						if (Tri.X[J] >= 0 && Tri.X[J] <= W && Tri.Y[J] >= 0 && Tri.Y[J] <= H) bOutside = false;
					}
					Tri.Section = SectionIndex;
					Triangles.Add(Tri);
					Corners.Add(C);
					AllFilter.Add(1);
					CustomFilter.Add(Section.bCustomDepth ? 1 : 0);
				}
			}
		}
	}
	Rasterizer::Rasterize(Triangles, AllFilter, W, H, G.DeviceZ.GetData(), G.TriangleId.GetData());
	Rasterizer::Rasterize(Triangles, CustomFilter, W, H, G.CustomZ.GetData(), G.CustomTriangleId.GetData());

	const FVector ViewOrigin = View.ViewMatrices.GetViewOrigin();
	const FMatrix& ViewMatrix = View.ViewMatrices.GetViewMatrix();
	const FVector Forward(ViewMatrix.M[0][2], ViewMatrix.M[1][2], ViewMatrix.M[2][2]);
	const bool bPerspective = View.IsPerspectiveProjection();
	RenderParallel::ParallelFor(H, [&](int32 Y) {
		for (int32 X = 0; X < W; ++X)
		{
			const int32 I = Y * W + X;
			const int32 Id = G.TriangleId[I];
			const int32 CustomId = G.CustomTriangleId[I];
			G.Stencil[I] = CustomId >= 0 ? Sections[Triangles[CustomId].Section].Stencil : 0.0f;
			if (CustomId >= 0)
			{
				const FRasterTriangle& T = Triangles[CustomId];
				const float Ws = (T.InvW[0] + T.InvW[1] + T.InvW[2]) / 3.0f;
				(void)Ws;
			}
			if (Id < 0)
			{
				G.ViewZ[I] = 1.0e6f;
				G.PosX[I] = G.PosY[I] = G.PosZ[I] = 0;
				G.NormalX[I] = G.NormalY[I] = G.NormalZ[I] = 0;
				G.BaseR[I] = G.BaseG[I] = G.BaseB[I] = 0;
				G.Metallic[I] = G.Roughness[I] = G.Specular[I] = 0;
				G.EmissiveR[I] = G.EmissiveG[I] = G.EmissiveB[I] = 0;
				G.Unlit[I] = 1;
				G.CustomZ[I] = 0;
				continue;
			}
			const FRasterTriangle& T = Triangles[Id];
			const FTriangleCorners& C = Corners[Id];
			const float PX = float(X) + 0.5f, PY = float(Y) + 0.5f;
			const float Area = (T.X[1] - T.X[0]) * (T.Y[2] - T.Y[0]) - (T.X[2] - T.X[0]) * (T.Y[1] - T.Y[0]);
			float B0 = ((T.X[1] - PX) * (T.Y[2] - PY) - (T.X[2] - PX) * (T.Y[1] - PY)) / Area;
			float B1 = ((T.X[2] - PX) * (T.Y[0] - PY) - (T.X[0] - PX) * (T.Y[2] - PY)) / Area;
			float B2 = 1.0f - B0 - B1;
			// Perspective-correct weights.
			float P0 = B0 * T.InvW[0], P1 = B1 * T.InvW[1], P2 = B2 * T.InvW[2];
			const float Sum = P0 + P1 + P2;
			if (Sum != 0) { P0 /= Sum; P1 /= Sum; P2 /= Sum; }
			const FVector3f Pos = C.Position[0] * P0 + C.Position[1] * P1 + C.Position[2] * P2;
			const FVector3f Nrm = (C.Normal[0] * P0 + C.Normal[1] * P1 + C.Normal[2] * P2).GetSafeNormal();
			G.PosX[I] = float(Pos.X); G.PosY[I] = float(Pos.Y); G.PosZ[I] = float(Pos.Z);
			G.NormalX[I] = float(Nrm.X); G.NormalY[I] = float(Nrm.Y); G.NormalZ[I] = float(Nrm.Z);
			G.ViewZ[I] = bPerspective ? float((Pos - ViewOrigin) | Forward) : float((Pos - ViewOrigin) | Forward);
			const FMaterialRenderData* M = Sections[T.Section].Material;
			static const FMaterialRenderData DefaultData;
			if (!M) M = &DefaultData;
			G.BaseR[I] = M->BaseColor.R; G.BaseG[I] = M->BaseColor.G; G.BaseB[I] = M->BaseColor.B;
			G.Metallic[I] = M->Metallic; G.Roughness[I] = M->Roughness; G.Specular[I] = M->Specular;
			G.EmissiveR[I] = M->EmissiveColor.R; G.EmissiveG[I] = M->EmissiveColor.G; G.EmissiveB[I] = M->EmissiveColor.B;
			G.Unlit[I] = M->bUnlit ? 1.0f : 0.0f;
			G.CustomZ[I] = 0;
			if (CustomId >= 0)
			{
				// Custom depth: view distance of the custom-depth surface at this pixel.
				const FRasterTriangle& CT = Triangles[CustomId];
				const FTriangleCorners& CC = Corners[CustomId];
				const float CArea = (CT.X[1] - CT.X[0]) * (CT.Y[2] - CT.Y[0]) - (CT.X[2] - CT.X[0]) * (CT.Y[1] - CT.Y[0]);
				float Q0 = ((CT.X[1] - PX) * (CT.Y[2] - PY) - (CT.X[2] - PX) * (CT.Y[1] - PY)) / CArea * CT.InvW[0];
				float Q1 = ((CT.X[2] - PX) * (CT.Y[0] - PY) - (CT.X[0] - PX) * (CT.Y[2] - PY)) / CArea * CT.InvW[1];
				float Q2 = (1.0f - Q0 / CT.InvW[0] - Q1 / CT.InvW[1]) * CT.InvW[2];
				const float QS = Q0 + Q1 + Q2;
				if (QS != 0)
				{
					const FVector3f CP = (CC.Position[0] * Q0 + CC.Position[1] * Q1 + CC.Position[2] * Q2) / QS;
					G.CustomZ[I] = float((CP - ViewOrigin) | Forward);
				}
			}
		}
		for (int32 X = 0; X < W; ++X)
		{
			const int32 I = Y * W + X;
			if (G.CustomTriangleId[I] < 0) G.CustomZ[I] = 0;
		}
	});
}
