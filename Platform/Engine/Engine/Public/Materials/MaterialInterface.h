// UMaterialInterface: what a primitive is drawn with and what a post-process blendable is: a material or an
// instance of one. Materials are content (Materials/Material.h says the file format).
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialRenderProxy.h"
#include "UObject/Object.h"
#include "MaterialInterface.generated.h"

class UMaterial;

UCLASS(Abstract, BlueprintType)
class ENGINE_API UMaterialInterface : public UObject
{
	GENERATED_BODY()

public:
	UMaterialInterface();

	// The base material at the root of an instance chain.
	virtual UMaterial* GetMaterial() { return nullptr; }
	virtual const UMaterial* GetMaterial() const { return nullptr; }
	EMaterialDomain GetMaterialDomain() const;
	EBlendableLocation GetBlendableLocation() const;
	int32 GetBlendablePriority() const;

	// Parameter values as this material (or instance) sets them; false when no such parameter exists.
	virtual bool GetScalarParameterValue(FName ParameterName, float& OutValue) const;
	virtual bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const;

	// The render thread's copy of the material; valid from construction until the object is destroyed.
	FMaterialRenderProxy* GetRenderProxy() const { return RenderProxy; }
	// Game thread: recomputes the render data from the current inputs and parameters and sends it to the proxy.
	void UpdateRenderProxy();
	// Game thread: what UpdateRenderProxy sends (for tests and for instances that derive from this one).
	virtual FMaterialRenderData BuildRenderData() const;

	void BeginDestroy() override;

private:
	FMaterialRenderProxy* RenderProxy = nullptr;
};
