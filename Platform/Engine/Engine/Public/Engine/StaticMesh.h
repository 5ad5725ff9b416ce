// UStaticMesh: triangles with normals, in sections of one material each, and their local bounds. Built-in
// shapes are loaded by path as in the engine ("/Engine/BasicShapes/Cube.Cube", "Sphere", "Plane", "Cylinder";
// each spans 100 units, centred on the origin, the plane facing +Z), or made from arrays.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "StaticMesh.generated.h"

class UMaterialInterface;

// Vertex and index data; immutable once built, shared with the render thread.
struct FStaticMeshRenderData
{
	TArray<FVector3f> Positions;
	TArray<FVector3f> Normals;
	TArray<uint32> Indices;
	struct FSection
	{
		uint32 FirstIndex = 0;
		uint32 NumTriangles = 0;
		int32 MaterialIndex = 0;
	};
	TArray<FSection> Sections;
	FBox LocalBox;
};

UCLASS(BlueprintType)
class ENGINE_API UStaticMesh : public UObject
{
	GENERATED_BODY()

public:
	// Game thread: replaces the mesh with the triangles of Indices (three per triangle, counter-clockwise seen
	// from outside) over Positions. Without normals (empty array) each triangle gets its face normal.
	// SectionTriangleCounts splits the triangles into consecutive sections (empty: one section).
	void SetMeshData(const TArray<FVector3f>& Positions, const TArray<FVector3f>& Normals, const TArray<uint32>& Indices,
		const TArray<int32>& SectionTriangleCounts = TArray<int32>());
	// Built-in shapes (cached; the same object for every call).
	enum class EBasicShape : uint8 { Cube, Sphere, Plane, Cylinder };
	static UStaticMesh* GetBasicShape(EBasicShape Shape);

	TSharedPtr<const FStaticMeshRenderData> GetRenderData() const { return RenderData; }
	FBoxSphereBounds GetBounds() const;
	FBox GetBoundingBox() const;
	int32 GetNumSections() const { return RenderData ? RenderData->Sections.Num() : 0; }
	int32 GetNumTriangles() const { return RenderData ? RenderData->Indices.Num() / 3 : 0; }

	UMaterialInterface* GetMaterial(int32 MaterialIndex) const;
	void SetMaterial(int32 MaterialIndex, UMaterialInterface* Material);

	UPROPERTY()
	TArray<TObjectPtr<UMaterialInterface>> StaticMaterials;

private:
	TSharedPtr<const FStaticMeshRenderData> RenderData;
};
