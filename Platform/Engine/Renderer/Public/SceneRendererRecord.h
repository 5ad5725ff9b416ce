// What the scene renderer was asked to render (a test seam): one record per submitted view family, with the
// settings the renderer read, kept on the game thread as the family is submitted (the last 256).
#pragma once

#include "CoreMinimal.h"
#include "Engine/Scene.h"
#include "SceneView.h"

struct RENDERER_API FSceneRenderRecord
{
	explicit FSceneRenderRecord(const FEngineShowFlags& InFlags) : ShowFlags(InFlags) {}
	FEngineShowFlags ShowFlags;
	EViewModeIndex ViewMode = VMI_Lit;
	ESceneCaptureSource SceneCaptureSource = SCS_FinalColorLDR;
	bool bRealtimeUpdate = false;
	bool bOverrideVirtualTextureThrottle = false;
	// The fraction of each view rendered (1 without screen percentage).
	float ResolutionFraction = 1.0f;
	int32 NumExtensions = 0;
	struct FView
	{
		EAntiAliasingMethod AntiAliasingMethod = AAM_None;
		FName BufferVisualizationMode;
		FIntRect OutputRect;
		FIntPoint RenderSize;
		int32 NumHidden = 0;
		bool bShowOnlySet = false;
		FPostProcessSettings Settings;
		// The final blendables: object path and weight.
		TArray<TPair<FString, float>> Blendables;
	};
	TArray<FView> Views;

	static TArray<FSceneRenderRecord> GetRecords();
	static void ClearRecords();
};
