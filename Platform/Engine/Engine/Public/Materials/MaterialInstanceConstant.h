// UMaterialInstanceConstant: a material instance asset. Its content file has the keys
//   Class = MaterialInstanceConstant
//   Parent = /Mount/Folder/M_Parent.M_Parent
//   ScalarParameter <Name> = <number>
//   VectorParameter <Name> = <r>, <g>, <b>[, <a>]
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInstance.h"
#include "MaterialInstanceConstant.generated.h"

UCLASS(BlueprintType)
class ENGINE_API UMaterialInstanceConstant : public UMaterialInstance
{
	GENERATED_BODY()

public:
	// Game thread (loading and tests).
	void SetScalarParameterValueEditorOnly(FName ParameterName, float Value) { SetScalarParameterValueInternal(ParameterName, Value); }
	void SetVectorParameterValueEditorOnly(FName ParameterName, const FLinearColor& Value) { SetVectorParameterValueInternal(ParameterName, Value); }
};
