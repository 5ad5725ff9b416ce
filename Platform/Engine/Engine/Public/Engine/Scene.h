// FPostProcessSettings: the post-process settings of a camera or a view. Each setting has a bOverride_ flag;
// blending settings into a view (FSceneView::OverridePostProcessSettings) takes only the overridden ones, and the
// weighted blendables (post-process materials) of every blend.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

enum EAutoExposureMethod : int
{
	AEM_Histogram,
	AEM_Basic,
	AEM_Manual,
	AEM_MAX,
};

namespace EDynamicGlobalIlluminationMethod
{
enum Type { None, Lumen, ScreenSpace, Plugin };
}

namespace EReflectionMethod
{
enum Type { None, Lumen, ScreenSpace };
}

struct FWeightedBlendable
{
	// 0 leaves the blendable out, 1 applies it fully.
	float Weight = -1.0f;
	UObject* Object = nullptr;
	FWeightedBlendable() = default;
	FWeightedBlendable(float InWeight, UObject* InObject) : Weight(InWeight), Object(InObject) {}
};

struct FWeightedBlendables
{
	TArray<FWeightedBlendable> Array;
};

struct ENGINE_API FPostProcessSettings
{
	uint8 bOverride_AutoExposureMethod : 1;
	uint8 bOverride_AutoExposureBias : 1;
	uint8 bOverride_DynamicGlobalIlluminationMethod : 1;
	uint8 bOverride_ReflectionMethod : 1;
	uint8 bOverride_LumenSurfaceCacheResolution : 1;
	uint8 bOverride_BloomIntensity : 1;
	uint8 bOverride_VignetteIntensity : 1;
	uint8 bOverride_SceneColorTint : 1;

	EAutoExposureMethod AutoExposureMethod = AEM_Histogram;
	// Exposure compensation in stops (2^bias scales the scene colour before the tone curve).
	float AutoExposureBias = 0.0f;
	EDynamicGlobalIlluminationMethod::Type DynamicGlobalIlluminationMethod = EDynamicGlobalIlluminationMethod::Lumen;
	EReflectionMethod::Type ReflectionMethod = EReflectionMethod::Lumen;
	float LumenSurfaceCacheResolution = 1.0f;
	float BloomIntensity = 0.675f;
	float VignetteIntensity = 0.4f;
	// Multiplies the scene colour before the tone curve.
	FLinearColor SceneColorTint = FLinearColor(1, 1, 1, 1);

	FWeightedBlendables WeightedBlendables;

	FPostProcessSettings();
	// Sets the weight of the entry for InBlendableObject, or appends an entry for it.
	void AddBlendable(UObject* InBlendableObject, float InWeight);
	void RemoveBlendable(UObject* InBlendableObject);
};
