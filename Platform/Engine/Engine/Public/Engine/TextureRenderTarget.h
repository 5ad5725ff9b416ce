#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "PixelFormat.h"
#include "TextureRenderTarget.generated.h"

class FTextureRenderTargetResource;

UCLASS(abstract)
class ENGINE_API UTextureRenderTarget : public UTexture
{
	GENERATED_BODY()

public:
	// Gamma of the target's display colour; 0 uses the engine's display gamma.
	UPROPERTY()
	float TargetGamma = 0.0f;

	// Keeps the target's colour linear whatever its format.
	UPROPERTY()
	bool bForceLinearGamma = false;

	// Game thread.
	FTextureRenderTargetResource* GameThread_GetRenderTargetResource() const;
	// Render thread.
	FTextureRenderTargetResource* GetRenderTargetResource() const;

	virtual EPixelFormat GetFormat() const { return PF_Unknown; }
};
