// UMaterialInstanceDynamic: a material instance whose parameters the game sets while it runs.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInstance.h"
#include "MaterialInstanceDynamic.generated.h"

// Widens access to the protected parameter setters of the base class, so game code can change this
// instance's values and have them sent to the render proxy, while reads go through the inherited
// lookups.
UCLASS(BlueprintType)
class ENGINE_API UMaterialInstanceDynamic : public UMaterialInstance
{
	GENERATED_BODY()

public:
	// Game thread.
	static UMaterialInstanceDynamic* Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name = NAME_None);
	void SetScalarParameterValue(FName ParameterName, float Value) { SetScalarParameterValueInternal(ParameterName, Value); }
	void SetVectorParameterValue(FName ParameterName, const FLinearColor& Value) { SetVectorParameterValueInternal(ParameterName, Value); }
	// The found flag is dropped, so a missing parameter can't be told from one holding the
	// returned value; GetScalarParameterValue reports which it was.
	float K2_GetScalarParameterValue(FName ParameterName) const { float V = 0; GetScalarParameterValue(ParameterName, V); return V; }
	FLinearColor K2_GetVectorParameterValue(FName ParameterName) const { FLinearColor V; GetVectorParameterValue(ParameterName, V); return V; }
};
