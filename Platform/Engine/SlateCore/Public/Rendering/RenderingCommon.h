// ISlateViewport: something a viewport widget shows, drawn from a texture the viewport renders into.
#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

class FGeometry;

class SLATECORE_API ISlateViewport
{
public:
	virtual ~ISlateViewport() = default;
	// Game thread: the size the viewport renders at, in physical pixels.
	virtual FIntPoint GetSize() const = 0;
	// Render thread: the texture the widget draws into its rectangle; null while there is none.
	virtual FTextureRHIRef GetViewportRenderTargetTexture() const = 0;
	// Game thread, once per Slate frame, with the geometry the viewport widget was arranged at.
	virtual void Tick(const FGeometry& AllottedGeometry, double InCurrentTime, float DeltaTime) {}
};
