// UMaterialInstance: a material with some parameters set; everything else comes from its parent.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"
#include "MaterialInstance.generated.h"

UCLASS(Abstract, BlueprintType)
class ENGINE_API UMaterialInstance : public UMaterialInterface
{
	GENERATED_BODY()

public:
	UPROPERTY()
	TObjectPtr<UMaterialInterface> Parent;

	UMaterial* GetMaterial() override;
	const UMaterial* GetMaterial() const override;
	bool GetScalarParameterValue(FName ParameterName, float& OutValue) const override;
	bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
	FMaterialRenderData BuildRenderData() const override;

protected:
	// Game thread: sets a parameter of this instance and sends the new values to the render proxy.
	void SetScalarParameterValueInternal(FName ParameterName, float Value);
	void SetVectorParameterValueInternal(FName ParameterName, const FLinearColor& Value);

	TMap<FName, float> ScalarParameterValues;
	TMap<FName, FLinearColor> VectorParameterValues;
};
