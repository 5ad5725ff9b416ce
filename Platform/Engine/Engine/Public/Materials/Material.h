// UMaterial: a material asset. Its content file (".zasset", see UObject/SoftObjectPath.h) has the keys
//   Class = Material
//   MaterialDomain = Surface | PostProcess
//   BlendableLocation = BeforeTonemapping | AfterTonemapping      (post-process; default AfterTonemapping)
//   BlendablePriority = <int>
//   ShadingModel = DefaultLit | Unlit                            (surface; default DefaultLit)
//   ScalarParameter <Name> = <number>                             (a parameter with its default)
//   VectorParameter <Name> = <r>, <g>, <b>[, <a>]
//   BaseColor | Metallic | Roughness | Specular | EmissiveColor | Opacity = <expression>   (surface inputs)
//   EmissiveColor = <expression>                                  (post-process output, over the scene textures)
// Expressions are those of Materials/MaterialExpressionGraph.h. A surface input's expression may use constants
// and parameters; a post-process output may also use the scene inputs. A post-process output of three
// components keeps the alpha of PostProcessInput0.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"
#include "Material.generated.h"

UCLASS(BlueprintType)
class ENGINE_API UMaterial : public UMaterialInterface
{
	GENERATED_BODY()

public:
	UMaterial();

	UMaterial* GetMaterial() override { return this; }
	const UMaterial* GetMaterial() const override { return this; }
	bool GetScalarParameterValue(FName ParameterName, float& OutValue) const override;
	bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
	FMaterialRenderData BuildRenderData() const override;

	EMaterialDomain MaterialDomain = MD_Surface;
	EBlendableLocation BlendableLocation = BL_SceneColorAfterTonemapping;
	int32 BlendablePriority = 0;
	bool bUnlit = false;

	// Surface inputs: an expression each (empty keeps the default constant below).
	FString BaseColorExpression;
	FString MetallicExpression;
	FString RoughnessExpression;
	FString SpecularExpression;
	FString EmissiveColorExpression;
	FString OpacityExpression;
	FLinearColor DefaultBaseColor = FLinearColor(0.8f, 0.8f, 0.8f, 1.0f);
	float DefaultMetallic = 0.0f;
	float DefaultRoughness = 0.5f;
	float DefaultSpecular = 0.5f;

	// Parameters in declaration order, with their defaults (a scalar parameter's value is in R).
	struct FParameter
	{
		FName Name;
		bool bVector = false;
		FLinearColor Default;
	};
	TArray<FParameter> Parameters;

	// Game thread: compiles the expressions (after they or the parameters changed) and updates the render
	// proxy; false with a message when an expression does not compile.
	bool CompileExpressions(FString& OutError);
	const TArray<FName>& GetParameterNames() const { return ParameterNames; }
	// The compiled expressions (null when an input keeps its default).
	TSharedPtr<const FMaterialExpressionGraph> GetCompiledInput(const TCHAR* InputName) const;

	// Game thread: parameters' values resolved through an instance chain (Instance may be null).
	TArray<FLinearColor> ResolveParameterValues(const UMaterialInterface* Instance) const;
	FMaterialRenderData BuildRenderDataFor(const UMaterialInterface* Instance) const;

	// The engine's default surface material (light grey, half rough), used where a mesh sets none.
	static UMaterial* GetDefaultMaterial(EMaterialDomain Domain);

private:
	TArray<FName> ParameterNames;
	TMap<FString, TSharedPtr<const FMaterialExpressionGraph>> Compiled;
};
