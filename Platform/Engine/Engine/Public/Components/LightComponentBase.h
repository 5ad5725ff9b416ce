// ULightComponentBase: a light's colour and brightness. Light components add a light to their world's scene when
// they are registered; changes recreate it, moves update it.
#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "LightComponentBase.generated.h"

class FLightSceneProxy;

UCLASS(Abstract, BlueprintType)
class ENGINE_API ULightComponentBase : public USceneComponent
{
	GENERATED_BODY()

public:
	// Brightness: for a directional or sky light the irradiance scale (1 = colour as is), for a point light
	// the luminous intensity in the stand-in's units (colour × Intensity / distance² in metres).
	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	float Intensity = 1.0f;

	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	FLinearColor LightColor = FLinearColor::White();

	UFUNCTION(BlueprintCallable)
	void SetIntensity(float NewIntensity);
	UFUNCTION(BlueprintCallable)
	void SetLightColor(FLinearColor NewLightColor);

	// The light in the scene (render thread data); null while there is none.
	FLightSceneProxy* SceneProxy = nullptr;

protected:
	void CreateRenderState_Concurrent(void* Context) override;
	void DestroyRenderState_Concurrent() override;
	void SendRenderTransform_Concurrent() override;
	void OnUpdateTransform() override;
	// The light's kind and parameters as the scene keeps them.
	virtual FLightSceneProxy* CreateSceneProxy() const { return nullptr; }
};
