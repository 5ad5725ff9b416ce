// Screen percentage: a view family renders its views at a fraction of their size and upscales them, as its
// screen-percentage interface says and when its ScreenPercentage show flag is on.
#pragma once

#include "CoreMinimal.h"

class FSceneViewFamily;

class ENGINE_API ISceneViewFamilyScreenPercentage
{
public:
	virtual ~ISceneViewFamilyScreenPercentage() = default;
	// The fraction of each view's width and height that is rendered (the family's flag still decides).
	virtual float GetPrimaryResolutionFraction_RenderThread() const = 0;
	virtual ISceneViewFamilyScreenPercentage* Fork_GameThread(const FSceneViewFamily& ForkedViewFamily) const = 0;
};

class ENGINE_API FLegacyScreenPercentageDriver : public ISceneViewFamilyScreenPercentage
{
public:
	FLegacyScreenPercentageDriver(const FSceneViewFamily& InViewFamily, float InGlobalResolutionFraction);
	FLegacyScreenPercentageDriver(const FSceneViewFamily& InViewFamily, float InGlobalResolutionFraction, float InGlobalResolutionFractionUpperBound);

	float GetPrimaryResolutionFraction_RenderThread() const override;
	ISceneViewFamilyScreenPercentage* Fork_GameThread(const FSceneViewFamily& ForkedViewFamily) const override;
	static float GetCVarResolutionFraction() { return 1.0f; }

private:
	const FSceneViewFamily& ViewFamily;
	float GlobalResolutionFraction;
	float GlobalResolutionFractionUpperBound;
};
