/*
 * Builds static mesh render data from raw arrays and generates the engine's basic shapes.
 * SetMeshData turns positions, normals, indices and section counts into one shared data block that
 * bounds queries and scene proxies read. The shape code fills such arrays for a cube, sphere,
 * plane or cylinder and passes them through the same call. A static object registers a factory per
 * shape under an asset path, and GetBasicShape loads through that path.
 */
#include "Engine/StaticMesh.h"
#include "Materials/MaterialInterface.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

void UStaticMesh::SetMeshData(const TArray<FVector3f>& Positions, const TArray<FVector3f>& Normals, const TArray<uint32>& Indices,
	const TArray<int32>& SectionTriangleCounts)
{
	TSharedPtr<FStaticMeshRenderData> Data = MakeShared<FStaticMeshRenderData>().ToSharedPtr();
	// Leftover indices that do not form a whole triangle are dropped: 7 indices give 2 triangles,
	// using 6.
	const int32 NumTriangles = Indices.Num() / 3;
	// Supplied normals count only when there is one per position; otherwise flat normals are
	// computed. Indices are used without a range check, so callers must keep them below the number
	// of positions.
	if (Normals.Num() == Positions.Num() && Normals.Num() > 0)
	{
		Data->Positions = Positions;
		Data->Normals = Normals;
		Data->Indices = TArray<uint32>(Indices.GetData(), NumTriangles * 3);
	}
	else
	{
		// Face normals: every triangle gets its own three vertices.
		for (int32 T = 0; T < NumTriangles; ++T)
		{
			const FVector A = Positions[Indices[T * 3]], B = Positions[Indices[T * 3 + 1]], C = Positions[Indices[T * 3 + 2]];
			// The operand order sets the facing: A (0,0,0), B (1,0,0), C (0,1,0) gives (0,0,-1). A
			// triangle without area gets a zero normal.
			const FVector N = ((C - A) ^ (B - A)).GetSafeNormal();
			for (const FVector& P : {A, B, C})
			{
				Data->Indices.Add(uint32(Data->Positions.Num()));
				Data->Positions.Add(P);
				Data->Normals.Add(N);
			}
		}
	}
	uint32 First = 0;
	int32 MaterialIndex = 0;
	for (int32 Count : SectionTriangleCounts)
	{
		// Limits each section to the triangles still left: with 10 triangles, counts of 6 and 8
		// become 6 and 4. A negative count gives an empty section that still uses up a material
		// index, so later sections keep theirs.
		const uint32 N = uint32(FMath::Clamp(Count, 0, NumTriangles - int32(First / 3)));
		Data->Sections.Add({First, N, MaterialIndex++});
		First += N * 3;
	}
	// Triangles not covered by the counts form a last section with the next material. With 10
	// triangles and one count of 6, it starts at index 18, holds 4 and uses material 1. With no
	// counts, one section covers the whole mesh.
	if (First / 3 < uint32(NumTriangles)) Data->Sections.Add({First, uint32(NumTriangles) - First / 3, MaterialIndex});
	for (const FVector3f& P : Data->Positions) Data->LocalBox += P;
	// A new block replaces the old one instead of editing it, so a scene proxy still holding the
	// old pointer keeps consistent data.
	RenderData = Data;
}

FBox UStaticMesh::GetBoundingBox() const
{
	// Without render data the result is a default box, so check IsValid before relying on its
	// extents.
	return RenderData ? RenderData->LocalBox : FBox();
}

FBoxSphereBounds UStaticMesh::GetBounds() const
{
	return FBoxSphereBounds(GetBoundingBox());
}

UMaterialInterface* UStaticMesh::GetMaterial(int32 MaterialIndex) const
{
	return StaticMaterials.IsValidIndex(MaterialIndex) ? StaticMaterials[MaterialIndex].Get() : nullptr;
}

// Slots up to the index are filled with null: setting index 2 on an empty list leaves 0 and 1
// empty. Negative indices are ignored.
void UStaticMesh::SetMaterial(int32 MaterialIndex, UMaterialInterface* Material)
{
	if (MaterialIndex < 0) return;
	while (StaticMaterials.Num() <= MaterialIndex) StaticMaterials.Add(nullptr);
	StaticMaterials[MaterialIndex] = Material;
}

namespace
{
// Counter-clockwise seen from outside, as SetMeshData expects.
void AddQuad(TArray<FVector3f>& P, TArray<FVector3f>& N, TArray<uint32>& I, FVector Corner, FVector U, FVector V, FVector Normal)
{
	// Indices are offset by the vertices already present, so several quads can share the same
	// arrays.
	const uint32 Base = uint32(P.Num());
	P.Add(Corner); P.Add(Corner + U); P.Add(Corner + U + V); P.Add(Corner + V);
	for (int32 K = 0; K < 4; ++K) N.Add(Normal);
	// Winding so that (B - A) x (C - A) points against the normal in the engine's left-handed frame.
	const bool bFlip = (((U ^ V) | Normal) > 0);
	// On the +X cube face, U is (0,100,0) and V is (0,0,100), so U x V points along the normal and
	// the order becomes 0, 2, 1 and 0, 3, 2. Testing the sign lets a caller give U and V in either
	// order.
	if (bFlip) { I.Add(Base); I.Add(Base + 2); I.Add(Base + 1); I.Add(Base); I.Add(Base + 3); I.Add(Base + 2); }
	else { I.Add(Base); I.Add(Base + 1); I.Add(Base + 2); I.Add(Base); I.Add(Base + 2); I.Add(Base + 3); }
}

UStaticMesh* MakeShape(UStaticMesh::EBasicShape Shape, UObject* Outer, FName Name)
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(Outer, UStaticMesh::StaticClass(), Name);
	TArray<FVector3f> P, N;
	TArray<uint32> I;
	// Half the size, so the shapes span 100 units and are centred on the origin.
	const double H = 50.0;
	constexpr double Pi = 3.14159265358979323846;
	switch (Shape)
	{
	case UStaticMesh::EBasicShape::Cube:
		AddQuad(P, N, I, FVector(H, -H, -H), FVector(0, 2 * H, 0), FVector(0, 0, 2 * H), FVector(1, 0, 0));
		AddQuad(P, N, I, FVector(-H, -H, -H), FVector(0, 0, 2 * H), FVector(0, 2 * H, 0), FVector(-1, 0, 0));
		AddQuad(P, N, I, FVector(-H, H, -H), FVector(0, 0, 2 * H), FVector(2 * H, 0, 0), FVector(0, 1, 0));
		AddQuad(P, N, I, FVector(-H, -H, -H), FVector(2 * H, 0, 0), FVector(0, 0, 2 * H), FVector(0, -1, 0));
		AddQuad(P, N, I, FVector(-H, -H, H), FVector(2 * H, 0, 0), FVector(0, 2 * H, 0), FVector(0, 0, 1));
		AddQuad(P, N, I, FVector(-H, -H, -H), FVector(0, 2 * H, 0), FVector(2 * H, 0, 0), FVector(0, 0, -1));
		break;
	case UStaticMesh::EBasicShape::Plane:
		AddQuad(P, N, I, FVector(-H, -H, 0), FVector(2 * H, 0, 0), FVector(0, 2 * H, 0), FVector(0, 0, 1));
		break;
	case UStaticMesh::EBasicShape::Sphere:
	{
		const int32 Rings = 16, Segments = 24;
		// Both loops include their end value, giving 17 rows of 25 vertices. The last column
		// repeats the positions of the first, so every row can be indexed without wrapping around.
		for (int32 R = 0; R <= Rings; ++R)
			for (int32 S = 0; S <= Segments; ++S)
			{
				const double Theta = Pi * R / Rings, Phi = 2 * Pi * S / Segments;
				// Theta runs from the +Z pole down to the -Z pole. The direction has unit length,
				// so it doubles as the normal.
				const FVector Dir(std::sin(Theta) * std::cos(Phi), std::sin(Theta) * std::sin(Phi), std::cos(Theta));
				P.Add(Dir * H);
				N.Add(Dir);
			}
		for (int32 R = 0; R < Rings; ++R)
			for (int32 S = 0; S < Segments; ++S)
			{
				// A row holds Segments + 1 vertices, so B lies directly below A. For R 1 and S 2,
				// A is 27 and B is 52, giving triangles 27, 52, 28 and 28, 52, 53. In the first
				// and last rows, one of each pair collapses at the pole.
				const uint32 A = R * (Segments + 1) + S, B = A + Segments + 1;
				I.Add(A); I.Add(B); I.Add(A + 1);
				I.Add(A + 1); I.Add(B); I.Add(B + 1);
			}
		break;
	}
	case UStaticMesh::EBasicShape::Cylinder:
	{
		const int32 Segments = 24;
		for (int32 S = 0; S < Segments; ++S)
		{
			const double A0 = 2 * Pi * S / Segments, A1 = 2 * Pi * (S + 1) / Segments;
			const FVector D0(std::cos(A0), std::sin(A0), 0), D1(std::cos(A1), std::sin(A1), 0);
			const uint32 Base = uint32(P.Num());
			P.Add(D0 * H + FVector(0, 0, -H)); P.Add(D1 * H + FVector(0, 0, -H)); P.Add(D1 * H + FVector(0, 0, H)); P.Add(D0 * H + FVector(0, 0, H));
			// Neighbouring segments use the same radial normal along their shared edge, so the
			// side shades as a smooth curve.
			N.Add(D0); N.Add(D1); N.Add(D1); N.Add(D0);
			I.Add(Base); I.Add(Base + 2); I.Add(Base + 1); I.Add(Base); I.Add(Base + 3); I.Add(Base + 2);
			// The caps get their own vertices because their normals point along Z, unlike those of
			// the side at the same positions.
			for (double Z : {H, -H})
			{
				const uint32 C = uint32(P.Num());
				P.Add(FVector(0, 0, Z)); P.Add(D0 * H + FVector(0, 0, Z)); P.Add(D1 * H + FVector(0, 0, Z));
				const FVector Up(0, 0, Z > 0 ? 1 : -1);
				N.Add(Up); N.Add(Up); N.Add(Up);
				// The bottom cap reverses the order of the top one so that both face outward.
				if (Z > 0) { I.Add(C); I.Add(C + 2); I.Add(C + 1); }
				else { I.Add(C); I.Add(C + 1); I.Add(C + 2); }
			}
		}
		break;
	}
	}
	// There is one normal per position, so SetMeshData keeps these normals and does not compute
	// flat ones.
	Mesh->SetMeshData(P, N, I);
	return Mesh;
}

const TCHAR* ShapeName(UStaticMesh::EBasicShape Shape)
{
	switch (Shape)
	{
	case UStaticMesh::EBasicShape::Cube: return TEXT("Cube");
	case UStaticMesh::EBasicShape::Sphere: return TEXT("Sphere");
	case UStaticMesh::EBasicShape::Plane: return TEXT("Plane");
	default: return TEXT("Cylinder");
	}
}

// The constructor runs during static initialisation and only registers factories; a mesh is made
// when its factory is called. Each lambda copies Shape, since the loop variable is gone by then.
struct FRegisterBasicShapes
{
	FRegisterBasicShapes()
	{
		for (UStaticMesh::EBasicShape Shape : {UStaticMesh::EBasicShape::Cube, UStaticMesh::EBasicShape::Sphere, UStaticMesh::EBasicShape::Plane, UStaticMesh::EBasicShape::Cylinder})
		{
			const FString Name = ShapeName(Shape);
			FContentLoading::RegisterBuiltIn(FString(TEXT("/Engine/BasicShapes/")) + Name + TEXT(".") + Name,
				[Shape](UObject* Package, FName AssetName) -> UObject* { return MakeShape(Shape, Package, AssetName); });
		}
	}
} GRegisterBasicShapes;
} // namespace

UStaticMesh* UStaticMesh::GetBasicShape(EBasicShape Shape)
{
	const FString Name = ShapeName(Shape);
	// The path has to match the registered one exactly, for example /Engine/BasicShapes/Cube.Cube.
	// The result is null if loading fails or yields another type.
	return Cast<UStaticMesh>(FSoftObjectPath(FString(TEXT("/Engine/BasicShapes/")) + Name + TEXT(".") + Name).TryLoad());
}
