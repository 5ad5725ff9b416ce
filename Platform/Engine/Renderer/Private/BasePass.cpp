#include "Engine/StaticMesh.h"
#include "PrimitiveSceneProxy.h"
#include "Rasterizer.h"
#include "RenderParallel.h"
#include "SceneRenderStages.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void FGBuffer::Allocate(int32 InWidth, int32 InHeight, bool bInMaterialPlanes)
{
	// Contents are undefined after this call; RenderBasePass writes them. Without material planes
	// the six arrays are emptied, so nothing may index them.
	Width = InWidth;
	Height = InHeight;
	bMaterialPlanes = bInMaterialPlanes;
	const int32 N = Width * Height;
	for (TArray<float>* Plane : {&DeviceZ, &ViewZ, &NormalX, &NormalY, &NormalZ, &CustomZ, &Stencil}) Plane->SetNumUninitialized(N);
	for (TArray<float>* Plane : {&BaseR, &BaseG, &BaseB, &Metallic, &Roughness, &Specular}) Plane->SetNumUninitialized(bMaterialPlanes ? N : 0);
	TriangleId.SetNumUninitialized(N);
	CustomTriangleId.SetNumUninitialized(N);
}

FVector3f FGBuffer::WorldPosition(float PX, float PY, int32 I) const
{
	const FVector4 H = ScreenToWorld.TransformFVector4(FVector4(PX, PY, DeviceZ[I], 1.0));
	return H.W != 0 ? FVector3f(H.X / H.W, H.Y / H.W, H.Z / H.W) : FVector3f(H.X, H.Y, H.Z);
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
	// Attributes are linear in clip space before the divide by w, so clipping can interpolate them
	// together with the position.
	FVector4 Clip;
	FVector3f Position;
	FVector3f Normal;
};

// Keeps the part of a polygon where Distance(vertex) >= 0 (Sutherland-Hodgman against one plane of clip space).
template <typename FDistance>
int32 ClipAgainst(const FClipVertex* In, int32 Count, FClipVertex* Out, FDistance Distance)
{
	// Out needs room for Count + 1 corners, since cutting a convex polygon by one plane adds at
	// most one. An empty polygon returns 0.
	int32 N = 0;
	for (int32 I = 0; I < Count; ++I)
	{
		const FClipVertex& A = In[I];
		const FClipVertex& B = In[(I + 1) % Count];
		const double DA = Distance(A.Clip), DB = Distance(B.Clip);
		if (DA >= 0) Out[N++] = A;
		if ((DA >= 0) != (DB >= 0))
		{
			// The signs differ here, so DA - DB is never zero. With DA = 3 and DB = -1, T is 0.75:
			// the cut lies three quarters of the way to B.
			const double T = DA / (DA - DB);
			FClipVertex V;
			for (int32 K = 0; K < 4; ++K) V.Clip[K] = A.Clip[K] + (B.Clip[K] - A.Clip[K]) * T;
			V.Position = A.Position + (B.Position - A.Position) * T;
			V.Normal = A.Normal + (B.Normal - A.Normal) * T;
			Out[N++] = V;
		}
	}
	return N;
}

// Keeps the part of a triangle in front of the near plane: reversed-Z device depth at most 1 (clip z <= w), and w
// above a small epsilon for projections whose depth does not bound it. Up to five corners come out.
int32 ClipNear(const FClipVertex* In, FClipVertex* Out, double MinW)
{
	// Four corners are the most one cut of a triangle can leave; the second cut can add the fifth.
	FClipVertex Between[4];
	const int32 Count = ClipAgainst(In, 3, Between, [MinW](const FVector4& C) { return C.W - MinW; });
	return ClipAgainst(Between, Count, Out, [](const FVector4& C) { return C.W - C.Z; });
}

// The attribute planes of a triangle from its corners (see FRasterInterpolants).
void SetupInterpolants(FRasterInterpolants& I, const FRasterTriangle& T, const FClipVertex* const* Corners)
{
	I.X0 = T.X[0];
	I.Y0 = T.Y[0];
	const float EX1 = T.X[1] - T.X[0], EY1 = T.Y[1] - T.Y[0], EX2 = T.X[2] - T.X[0], EY2 = T.Y[2] - T.Y[0];
	const float Area = EX1 * EY2 - EX2 * EY1;
	const float InvArea = Area != 0 ? 1.0f / Area : 0.0f;
	constexpr int32 Num = FRasterInterpolants::Num;
	for (int32 K = 0; K < Num; ++K)
	{
		float V[3];
		for (int32 J = 0; J < 3; ++J)
		{
			const FClipVertex& C = *Corners[J];
			const float Values[Num] = {1.0f, float(C.Position.X), float(C.Position.Y), float(C.Position.Z), float(C.Normal.X),
				float(C.Normal.Y), float(C.Normal.Z)};
			V[J] = Values[K] * T.InvW[J];
		}
		I.V0[K] = V[0];
		I.DX[K] = ((V[1] - V[0]) * EY2 - (V[2] - V[0]) * EY1) * InvArea;
		I.DY[K] = (EX1 * (V[2] - V[0]) - EX2 * (V[1] - V[0])) * InvArea;
	}
}

struct FSurfaceRow
{
	float *ViewZ, *NX, *NY, *NZ;
};

// View depth and unit normal of pixels [X0, X1) of one row, all on the triangle of I: the same operations in the
// same order on four lanes as on one, so every pixel comes out as the scalar loop gives it.
void FillSurfaceRun(const FRasterInterpolants& I, int32 X0, int32 X1, float PY, const float* Origin, const float* Forward, const FSurfaceRow& Out)
{
	using E = FRasterInterpolants;
	const float DYs = PY - I.Y0;
	int32 X = X0;
#if defined(__SSE2__)
	{
		auto Set = [](float V) { return _mm_set1_ps(V); };
		auto At = [&](int32 K, __m128 DXs4) {
			return _mm_add_ps(_mm_add_ps(Set(I.V0[K]), _mm_mul_ps(Set(I.DX[K]), DXs4)), Set(I.DY[K] * DYs));
		};
		const __m128 Zero = _mm_setzero_ps(), One = Set(1.0f);
		for (; X + 4 <= X1; X += 4)
		{
			const __m128 PX = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(X, X + 1, X + 2, X + 3)), Set(0.5f));
			const __m128 DXs = _mm_sub_ps(PX, Set(I.X0));
			const __m128 InvW = At(E::InvW, DXs);
			const __m128 Wp = _mm_and_ps(_mm_cmpneq_ps(InvW, Zero), _mm_div_ps(One, InvW));
			const __m128 Px = _mm_mul_ps(At(E::PosX, DXs), Wp), Py = _mm_mul_ps(At(E::PosY, DXs), Wp), Pz = _mm_mul_ps(At(E::PosZ, DXs), Wp);
			const __m128 Nx = At(E::NrmX, DXs), Ny = At(E::NrmY, DXs), Nz = At(E::NrmZ, DXs);
			const __m128 Length2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, Nx), _mm_mul_ps(Ny, Ny)), _mm_mul_ps(Nz, Nz));
			const __m128 InvLength = _mm_and_ps(_mm_cmpgt_ps(Length2, Set(1e-20f)), _mm_div_ps(One, _mm_sqrt_ps(Length2)));
			_mm_storeu_ps(Out.NX + X, _mm_mul_ps(Nx, InvLength));
			_mm_storeu_ps(Out.NY + X, _mm_mul_ps(Ny, InvLength));
			_mm_storeu_ps(Out.NZ + X, _mm_mul_ps(Nz, InvLength));
			const __m128 Depth = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(Px, Set(Origin[0])), Set(Forward[0])), _mm_mul_ps(_mm_sub_ps(Py, Set(Origin[1])), Set(Forward[1]))),
				_mm_mul_ps(_mm_sub_ps(Pz, Set(Origin[2])), Set(Forward[2])));
			_mm_storeu_ps(Out.ViewZ + X, Depth);
		}
	}
#endif
	for (; X < X1; ++X)
	{
		const float PX = float(X) + 0.5f;
		const float DXs = PX - I.X0;
		const float InvW = I.At(E::InvW, DXs, DYs);
		const float Wp = InvW != 0 ? 1.0f / InvW : 0.0f;
		const float Px = I.At(E::PosX, DXs, DYs) * Wp, Py = I.At(E::PosY, DXs, DYs) * Wp, Pz = I.At(E::PosZ, DXs, DYs) * Wp;
		// The normal's 1/w cancels in the normalisation.
		const float Nx = I.At(E::NrmX, DXs, DYs), Ny = I.At(E::NrmY, DXs, DYs), Nz = I.At(E::NrmZ, DXs, DYs);
		const float Length2 = Nx * Nx + Ny * Ny + Nz * Nz;
		const float InvLength = Length2 > 1e-20f ? 1.0f / std::sqrt(Length2) : 0.0f;
		Out.NX[X] = Nx * InvLength; Out.NY[X] = Ny * InvLength; Out.NZ[X] = Nz * InvLength;
		Out.ViewZ[X] = (Px - Origin[0]) * Forward[0] + (Py - Origin[1]) * Forward[1] + (Pz - Origin[2]) * Forward[2];
	}
}
} // namespace

void FBasePassInput::Reset()
{
	Triangles.Reset();
	Interpolants.Reset();
	Sections.Reset();
}

void SceneStages::PrepareBasePass(const TArray<const FPrimitiveSceneProxy*>& Primitives, const FSceneView& View, const FMatrix& ViewProjection,
	FVector2D Jitter, FGBuffer& G, FBasePassInput& Input)
{
	const int32 W = G.Width, H = G.Height;
	Input.Reset();
	TArray<FRasterTriangle>& Triangles = Input.Triangles;
	TArray<FRasterInterpolants>& Interpolants = Input.Interpolants;
	TArray<FRasterSection>& Sections = Input.Sections;
	const double MinW = 1e-3;

	// The render thread's scratch from view to view, bound here so the workers fill the render thread's arrays.
	// A primitive's vertices are transformed once however many triangles share them; its sections' triangles are
	// set up in chunks over the workers, each chunk into arrays of its own, joined in order afterwards, so the
	// triangles come out in the order one loop would give them.
	struct FPrimitiveSetup
	{
		const FStaticMeshRenderData* Mesh;
		FMatrix LocalToWorld, NormalMatrix;
		int32 FirstVertex;
	};
	struct FChunk
	{
		int32 Primitive, SectionIndex;
		uint32 FirstIndex, NumTriangles;
		TArray<FRasterTriangle> Triangles;
		TArray<FRasterInterpolants> Interpolants;
	};
	static thread_local TArray<FPrimitiveSetup> RenderThreadPrimitives;
	static thread_local TArray<FClipVertex> RenderThreadVertices;
	static thread_local TArray<FChunk> RenderThreadChunks;
	TArray<FPrimitiveSetup>& Setups = RenderThreadPrimitives;
	TArray<FClipVertex>& Vertices = RenderThreadVertices;
	TArray<FChunk>& Chunks = RenderThreadChunks;
	constexpr uint32 ChunkTriangles = 64;
	Setups.Reset();
	int32 NumVertices = 0, NumChunks = 0;
	uint32 NumSourceTriangles = 0;
	for (const FPrimitiveSceneProxy* Proxy : Primitives)
	{
		const FStaticMeshRenderData* Mesh = Proxy->GetMeshData();
		const FMatrix& LocalToWorld = Proxy->GetLocalToWorld();
		const int32 PrimitiveIndex = Setups.Add(FPrimitiveSetup{Mesh, LocalToWorld, LocalToWorld.Inverse().GetTransposed(), NumVertices});
		NumVertices += Mesh->Positions.Num();
		for (int32 S = 0; S < Mesh->Sections.Num(); ++S)
		{
			const FMaterialRenderProxy* MaterialProxy = Proxy->GetSectionMaterial(S);
			FRasterSection Section;
			Section.Material = MaterialProxy ? &MaterialProxy->GetData() : nullptr;
			Section.bCustomDepth = Proxy->ShouldRenderCustomDepth();
			Section.Stencil = float(Proxy->GetCustomDepthStencilValue());
			const int32 SectionIndex = Sections.Add(Section);
			const FStaticMeshRenderData::FSection& MeshSection = Mesh->Sections[S];
			for (uint32 First = 0; First < MeshSection.NumTriangles; First += ChunkTriangles)
			{
				if (NumChunks == Chunks.Num()) Chunks.AddDefaulted();
				FChunk& Chunk = Chunks[NumChunks++];
				Chunk.Primitive = PrimitiveIndex;
				Chunk.SectionIndex = SectionIndex;
				Chunk.FirstIndex = MeshSection.FirstIndex + First * 3;
				Chunk.NumTriangles = FMath::Min(ChunkTriangles, MeshSection.NumTriangles - First);
				NumSourceTriangles += Chunk.NumTriangles;
			}
		}
	}
	// A small scene is set up on this thread: handing a loop to the workers and waiting for it costs a couple of
	// hundred microseconds of wake-ups, as much as transforming some 20 000 vertices or setting up 3 000 triangles.
	const bool bFewVertices = NumVertices < 20000;
	const bool bFewTriangles = NumSourceTriangles < 3000;
	Vertices.SetNumUninitialized(NumVertices);
	RenderParallel::ParallelFor(Setups.Num(), [&](int32 P) {
		const FPrimitiveSetup& Setup = Setups[P];
		const FStaticMeshRenderData* Mesh = Setup.Mesh;
		for (int32 Index = 0; Index < Mesh->Positions.Num(); ++Index)
		{
			FClipVertex& Vertex = Vertices[Setup.FirstVertex + Index];
			const FVector4 W4 = Setup.LocalToWorld.TransformPosition(Mesh->Positions[Index]);
			const FVector World(W4.X, W4.Y, W4.Z);
			Vertex.Position = World;
			Vertex.Normal = Mesh->Normals.IsValidIndex(Index) ? FVector3f(Setup.NormalMatrix.TransformVector(Mesh->Normals[Index]).GetSafeNormal())
				: FVector3f(0, 0, 0);
			Vertex.Clip = ViewProjection.TransformFVector4(FVector4(World, 1));
		}
	}, bFewVertices ? FMath::Max(1, Setups.Num()) : 1);
	RenderParallel::ParallelFor(NumChunks, [&](int32 C) {
		FChunk& Chunk = Chunks[C];
		Chunk.Triangles.Reset();
		Chunk.Interpolants.Reset();
		const FPrimitiveSetup& Setup = Setups[Chunk.Primitive];
		const FClipVertex* PrimitiveVertices = Vertices.GetData() + Setup.FirstVertex;
		for (uint32 T = 0; T < Chunk.NumTriangles; ++T)
		{
			FClipVertex Poly[3], Clipped[5];
			for (int32 K = 0; K < 3; ++K) Poly[K] = PrimitiveVertices[Setup.Mesh->Indices[Chunk.FirstIndex + T * 3 + K]];
			const int32 Count = ClipNear(Poly, Clipped, MinW);
			for (int32 K = 1; K + 1 < Count; ++K)
			{
				const FClipVertex* V[3] = {&Clipped[0], &Clipped[K], &Clipped[K + 1]};
				FRasterTriangle Tri;
				for (int32 J = 0; J < 3; ++J)
				{
					const double InvW = 1.0 / V[J]->Clip.W;
					Tri.X[J] = float((V[J]->Clip.X * InvW * 0.5 + 0.5) * W + Jitter.X);
					Tri.Y[J] = float((0.5 - V[J]->Clip.Y * InvW * 0.5) * H + Jitter.Y);
					Tri.Z[J] = float(V[J]->Clip.Z * InvW);
					Tri.InvW[J] = float(InvW);
				}
				Tri.Section = Chunk.SectionIndex;
				Chunk.Triangles.Add(Tri);
				Chunk.Interpolants.AddUninitialized();
				SetupInterpolants(Chunk.Interpolants.Last(), Tri, V);
			}
		}
	}, bFewTriangles ? FMath::Max(1, NumChunks) : 1);
	for (int32 C = 0; C < NumChunks; ++C)
	{
		Triangles.Append(Chunks[C].Triangles);
		Interpolants.Append(Chunks[C].Interpolants);
	}
	const int32 NumBands = Input.NumBands(H);
	Rasterizer::Bin(Triangles, FBasePassInput::BandRows, NumBands, [](int32) { return true; }, Input.BinStart, Input.BinTriangles);
	Rasterizer::Bin(Triangles, FBasePassInput::BandRows, NumBands, [&](int32 T) { return Sections[Triangles[T].Section].bCustomDepth; },
		Input.CustomBinStart, Input.CustomBinTriangles);

	G.TriangleMaterial.SetNumUninitialized(Triangles.Num());
	static const FMaterialRenderData DefaultData;
	for (int32 T = 0; T < Triangles.Num(); ++T)
	{
		const FMaterialRenderData* M = Sections[Triangles[T].Section].Material;
		G.TriangleMaterial[T] = M ? M : &DefaultData;
	}
	// Pixel to normalised device coordinates (undoing the jitter), then to the world.
	const FMatrix ScreenToClip(FPlane(2.0 / W, 0, 0, 0), FPlane(0, -2.0 / H, 0, 0), FPlane(0, 0, 1, 0),
		FPlane(-2.0 * Jitter.X / W - 1.0, 1.0 + 2.0 * Jitter.Y / H, 0, 1));
	G.ScreenToWorld = ScreenToClip * ViewProjection.Inverse();

	const FMatrix& ViewMatrix = View.ViewMatrices.GetViewMatrix();
	Input.ViewOrigin = View.ViewMatrices.GetViewOrigin();
	Input.ViewForward = FVector(ViewMatrix.M[0][2], ViewMatrix.M[1][2], ViewMatrix.M[2][2]);
}

void SceneStages::RenderBasePass(const FBasePassInput& Input, FGBuffer& G, RenderParallel::FRows Rows)
{
	const int32 W = G.Width, H = G.Height;
	if (Rows.IsAll())
	{
		RenderParallel::ParallelFor(Input.NumBands(H), [&](int32 Band) {
			RenderBasePass(Input, G, FBasePassInput::RowsOfBand(Band));
		}, 1);
		return;
	}
	// The rows of whole bands: a band's triangles are listed for all of its rows.
	check(Rows.Begin % FBasePassInput::BandRows == 0);
	const int32 RowBegin = FMath::Max(0, Rows.Begin), RowEnd = FMath::Min(H, Rows.End);
	if (RowBegin >= RowEnd) return;
	for (int32 Band = RowBegin / FBasePassInput::BandRows; Band * FBasePassInput::BandRows < RowEnd; ++Band)
	{
		const int32 B0 = Band * FBasePassInput::BandRows, B1 = FMath::Min(RowEnd, B0 + FBasePassInput::BandRows);
		Rasterizer::RasterizeRows(Input.Triangles, Input.BinTriangles.GetData() + Input.BinStart[Band], Input.BinStart[Band + 1] - Input.BinStart[Band],
			W, B0, B1, G.DeviceZ.GetData(), G.TriangleId.GetData());
		// A band without custom-depth triangles has none to draw: its custom planes are filled with "none" below.
		const int32 NumCustom = Input.CustomBinStart[Band + 1] - Input.CustomBinStart[Band];
		if (NumCustom > 0 && G.bMaterialPlanes)
			Rasterizer::RasterizeRows(Input.Triangles, Input.CustomBinTriangles.GetData() + Input.CustomBinStart[Band], NumCustom, W, B0, B1,
				G.CustomZ.GetData(), G.CustomTriangleId.GetData());
	}
	const TArray<FRasterTriangle>& Triangles = Input.Triangles;
	const TArray<FRasterInterpolants>& Interpolants = Input.Interpolants;
	const TArray<FRasterSection>& Sections = Input.Sections;
	const FVector& ViewOrigin = Input.ViewOrigin;
	const FVector& ViewForward = Input.ViewForward;
	const float Origin[3] = {float(ViewOrigin.X), float(ViewOrigin.Y), float(ViewOrigin.Z)};
	const float Forward[3] = {float(ViewForward.X), float(ViewForward.Y), float(ViewForward.Z)};
	const bool bMaterialPlanes = G.bMaterialPlanes;
	for (int32 Y = RowBegin; Y < RowEnd; ++Y)
	{
		const int64 Row = int64(Y) * W;
		const int32* Ids = G.TriangleId.GetData() + Row;
		const int32* CustomIds = G.CustomTriangleId.GetData() + Row;
		float *ViewZ = G.ViewZ.GetData() + Row, *NX = G.NormalX.GetData() + Row, *NY = G.NormalY.GetData() + Row, *NZ = G.NormalZ.GetData() + Row;
		float *CustomZ = G.CustomZ.GetData() + Row, *Stencil = G.Stencil.GetData() + Row;
		const float PY = float(Y) + 0.5f;
		const int32 Band = Y / FBasePassInput::BandRows;
		const bool bCustom = Input.CustomBinStart[Band + 1] > Input.CustomBinStart[Band];
		// Custom depth and stencil are images for the same stages as the material planes, and only for them.
		if (bMaterialPlanes && !bCustom)
		{
			std::fill(Stencil, Stencil + W, 0.0f);
			std::fill(CustomZ, CustomZ + W, 0.0f);
		}
		for (int32 X = 0; X < W && bMaterialPlanes && bCustom; ++X)
		{
			const int32 CustomId = CustomIds[X];
			if (CustomId >= 0)
			{
				// Custom depth: the view distance of the custom-depth surface at this pixel.
				Stencil[X] = Sections[Triangles[CustomId].Section].Stencil;
				CustomZ[X] = float((Interpolants[CustomId].Position(float(X) + 0.5f, PY) - ViewOrigin) | ViewForward);
			}
			else
			{
				Stencil[X] = 0.0f;
				CustomZ[X] = 0.0f;
			}
		}
		// Runs of one triangle share its attribute planes, so each run is filled four pixels at a time.
		const FSurfaceRow Out{ViewZ, NX, NY, NZ};
		for (int32 X = 0; X < W;)
		{
			const int32 Id = Ids[X];
			int32 End = X + 1;
			while (End < W && Ids[End] == Id) ++End;
			if (Id < 0)
			{
				for (; X < End; ++X)
				{
					ViewZ[X] = 1.0e6f;
					NX[X] = NY[X] = NZ[X] = 0;
				}
				continue;
			}
			FillSurfaceRun(Interpolants[Id], X, End, PY, Origin, Forward, Out);
			X = End;
		}
		if (!bMaterialPlanes) continue;
		float *BR = G.BaseR.GetData() + Row, *BG = G.BaseG.GetData() + Row, *BB = G.BaseB.GetData() + Row;
		float *Metallic = G.Metallic.GetData() + Row, *Roughness = G.Roughness.GetData() + Row, *Specular = G.Specular.GetData() + Row;
		for (int32 X = 0; X < W; ++X)
		{
			if (Ids[X] < 0)
			{
				BR[X] = BG[X] = BB[X] = 0;
				Metallic[X] = Roughness[X] = Specular[X] = 0;
				continue;
			}
			const FMaterialRenderData& M = *G.TriangleMaterial[Ids[X]];
			BR[X] = M.BaseColor.R; BG[X] = M.BaseColor.G; BB[X] = M.BaseColor.B;
			Metallic[X] = M.Metallic; Roughness[X] = M.Roughness; Specular[X] = M.Specular;
		}
	}
}
