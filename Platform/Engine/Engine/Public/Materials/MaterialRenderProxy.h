// FMaterialRenderProxy: the render thread's view of a material: its surface inputs and, for a post-process
// material, its expression and parameter values. The game thread owns the UMaterialInterface and sends every
// change to the proxy through a render command, so the render thread reads it without locks.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialExpressionGraph.h"

enum EMaterialDomain : int
{
	MD_Surface,
	MD_DeferredDecal,
	MD_LightFunction,
	MD_Volume,
	MD_PostProcess,
	MD_UI,
	MD_RuntimeVirtualTexture,
	MD_MAX,
};

// Where a post-process material runs in the post-processing chain.
enum EBlendableLocation : int
{
	BL_SceneColorAfterDOF,
	BL_SceneColorAfterTonemapping,
	BL_TranslucencyAfterDOF,
	BL_SceneColorBeforeDOF,
	BL_ReplacingTonemapper,
	BL_SSRInput,
	BL_MAX,
};
#define BL_BeforeTonemapping BL_SceneColorAfterDOF
#define BL_AfterTonemapping BL_SceneColorAfterTonemapping

// The inputs a material gives the renderer (render thread copy).
struct FMaterialRenderData
{
	EMaterialDomain Domain = MD_Surface;
	EBlendableLocation BlendableLocation = BL_SceneColorAfterTonemapping;
	int32 BlendablePriority = 0;
	// Surface inputs, evaluated from the material's expressions and parameters.
	FLinearColor BaseColor = FLinearColor(0.8f, 0.8f, 0.8f, 1.0f);
	float Metallic = 0.0f;
	float Roughness = 0.5f;
	float Specular = 0.5f;
	FLinearColor EmissiveColor = FLinearColor(0, 0, 0, 0);
	float Opacity = 1.0f;
	bool bUnlit = false;
	// Post-process: the output expression and the parameter values it reads.
	TSharedPtr<const FMaterialExpressionGraph> PostProcessGraph;
	TArray<FLinearColor> ParameterValues;
	FString MaterialName;
};

class ENGINE_API FMaterialRenderProxy
{
public:
	FMaterialRenderProxy() = default;
	// Render thread.
	const FMaterialRenderData& GetData() const { return Data; }
	void SetData_RenderThread(FMaterialRenderData&& InData) { Data = MoveTemp(InData); }

private:
	FMaterialRenderData Data;
};
