// UTextureRenderTarget2D: a 2D texture that the engine and content render into.
#pragma once

#include "CoreMinimal.h"
#include "Engine/TextureRenderTarget.h"
#include "TextureRenderTarget2D.generated.h"

UCLASS()
class ENGINE_API UTextureRenderTarget2D : public UTextureRenderTarget
{
	GENERATED_BODY()

public:
	UPROPERTY()
	int32 SizeX = 1;

	UPROPERTY()
	int32 SizeY = 1;

	// The colour a clear fills the target with.
	UPROPERTY()
	FLinearColor ClearColor = FLinearColor(0.0f, 1.0f, 0.0f, 1.0f);

	// The texel format; half floats unless set otherwise.
	EPixelFormat OverrideFormat = PF_FloatRGBA;

	// Game thread: sets size and format, then makes and clears a new resource.
	void InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma);
	void InitAutoFormat(uint32 InSizeX, uint32 InSizeY);
	// Game thread: makes the resource when there is none; clears it to ClearColor on the render thread when asked.
	void UpdateResourceImmediate(bool bClearRenderTarget = true);
	// Game thread: a new resource when the size changes.
	void ResizeTarget(uint32 InSizeX, uint32 InSizeY);

	EPixelFormat GetFormat() const override { return OverrideFormat; }

protected:
	FTextureResource* CreateResource() override;
};
