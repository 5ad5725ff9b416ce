/*
 * Ties the lifetime of a capture target to the root set, so each successful creation needs one
 * matching release.
 */
#include "CaptureRenderTarget.h"

#include "Engine/TextureRenderTarget2D.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

UTextureRenderTarget2D* CreateCaptureRenderTarget(int32 Width, int32 Height)
{
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage());
	Target->ClearColor = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	Target->TargetGamma = 2.2f;
	// This creates the resource, so clear colour and gamma are set first.
	Target->InitCustomFormat(Width, Height, PF_FloatRGBA, false);
	Target->AddToRoot();
	return Target;
}

void ReleaseCaptureRenderTarget(UTextureRenderTarget2D* Target)
{
	if (Target) Target->RemoveFromRoot();
}
