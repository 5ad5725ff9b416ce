/*
 * Connects a static mesh asset to a component that can be placed and drawn. The component resolves
 * materials, with its own overrides ahead of the mesh's, and computes world bounds. When there is
 * something to draw, it creates a proxy that captures the render data and one material per
 * section. Changing the mesh or an override marks the render state dirty, because an existing
 * proxy does not pick up either change.
 */
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Materials/Material.h"
#include "PrimitiveSceneProxy.h"
#include "UObject/ObjectInitializer.h"

namespace
{
// Draws a static mesh: the mesh's shared render data and one material proxy per section.
class FStaticMeshSceneProxy : public FPrimitiveSceneProxy
{
public:
	FStaticMeshSceneProxy(const UStaticMeshComponent* Component) : FPrimitiveSceneProxy(Component)
	{
		const UStaticMesh* Mesh = Component->GetStaticMesh();
		// Sharing ownership keeps this data alive even if the mesh is given new data later.
		// CreateSceneProxy has already checked that both mesh and data exist.
		MeshData = Mesh->GetRenderData();
		for (const FStaticMeshRenderData::FSection& Section : MeshData->Sections)
		{
			UMaterialInterface* Material = Component->GetMaterial(Section.MaterialIndex);
			if (!Material) Material = UMaterial::GetDefaultMaterial(MD_Surface);
			// Exactly one entry is added per section, so the array is indexed by section and not
			// by material slot. Two sections may hold the same material.
			Materials.Add(Material->GetRenderProxy());
		}
	}
	const FStaticMeshRenderData* GetMeshData() const override { return MeshData.Get(); }
	const FMaterialRenderProxy* GetSectionMaterial(int32 SectionIndex) const override
	{
		return Materials.IsValidIndex(SectionIndex) ? Materials[SectionIndex] : nullptr;
	}

private:
	TSharedPtr<const FStaticMeshRenderData> MeshData;
	TArray<const FMaterialRenderProxy*> Materials;
};
} // namespace

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// Null means no override, whether the slot is empty or beyond the end of the list.
	return OverrideMaterials.IsValidIndex(ElementIndex) ? OverrideMaterials[ElementIndex].Get() : nullptr;
}

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0) return;
	while (OverrideMaterials.Num() <= ElementIndex) OverrideMaterials.Add(nullptr);
	// Skips the dirty mark when nothing changes. The list may already have grown above, which can
	// raise GetNumMaterials.
	if (OverrideMaterials[ElementIndex].Get() == Material) return;
	OverrideMaterials[ElementIndex] = Material;
	MarkRenderStateDirty();
}

UStaticMeshComponent::UStaticMeshComponent() = default;

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	if (StaticMesh.Get() == NewMesh) return false;
	StaticMesh = NewMesh;
	// Bounds are refreshed before the render state is marked dirty, since adding a primitive to
	// the scene copies them.
	UpdateBounds();
	MarkRenderStateDirty();
	return true;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	// Overrides may outnumber the mesh's slots or the reverse: 1 override on a mesh with 3
	// materials gives 3.
	return FMath::Max(OverrideMaterials.Num(), StaticMesh ? StaticMesh->StaticMaterials.Num() : 0);
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// An empty override slot falls through to the mesh's material.
	if (UMaterialInterface* Override = UMeshComponent::GetMaterial(ElementIndex)) return Override;
	return StaticMesh ? StaticMesh->GetMaterial(ElementIndex) : nullptr;
}

FPrimitiveSceneProxy* UStaticMeshComponent::CreateSceneProxy()
{
	// Null tells the scene there is nothing to draw; AddPrimitive ignores a component without a
	// proxy. The proxy constructor relies on these checks.
	if (!StaticMesh || !StaticMesh->GetRenderData() || StaticMesh->GetNumTriangles() == 0) return nullptr;
	return new FStaticMeshSceneProxy(this);
}

FBoxSphereBounds UStaticMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// A mesh without vertices has an invalid box, which must not be transformed, so the base class
	// supplies the bounds.
	if (!StaticMesh || !StaticMesh->GetBoundingBox().IsValid) return Super::CalcBounds(LocalToWorld);
	return FBoxSphereBounds(StaticMesh->GetBoundingBox().TransformBy(LocalToWorld));
}

AStaticMeshActor::AStaticMeshActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
	StaticMeshComponent = CreateDefaultSubobject<UStaticMeshComponent>(TEXT("StaticMeshComponent"));
	// The mesh component is the root, so the actor's transform is that of the mesh.
	RootComponent = StaticMeshComponent.Get();
}
