// FFinalSceneColorViewExtension: a scene view extension that copies the tonemapped scene colour of every view it
// takes part in into a render target of its own, made once at the size of the first view family it sees. The
// post-processing chain goes on with its own texture, untouched.
#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"
#include "SceneViewExtension.h"
#include "UObject/GCObject.h"

class UTextureRenderTarget2D;

class FFinalSceneColorViewExtension : public FSceneViewExtensionBase, public FGCObject
{
public:
	// Made through FSceneViewExtensions::NewExtension, which registers it.
	explicit FFinalSceneColorViewExtension(const FAutoRegister& AutoRegister);
	~FFinalSceneColorViewExtension() override;

	void SetupViewFamily(FSceneViewFamily& InViewFamily) override {}
	void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) override {}
	// Game thread: makes the render target at the family's size, the first time only.
	void BeginRenderViewFamily(FSceneViewFamily& InViewFamily) override;
	// Render thread: the copy runs after the tonemapper, in every view.
	void SubscribeToPostProcessingPass(EPostProcessingPass Pass, const FSceneView& InView, FAfterPassCallbackDelegateArray& InOutPassCallbacks,
		bool bIsPassEnabled) override;

	void AddReferencedObjects(FReferenceCollector& Collector) override;
	FString GetReferencerName() const override { return TEXT("FFinalSceneColorViewExtension"); }

	// Render thread: the copy target's texture once its resource is initialised; null before.
	TRefCountPtr<FRHITexture> GetRenderTargetTexture() const;
	// Game thread: (0, 0) until the first view family has begun rendering.
	FIntPoint GetRenderTargetSize() const { return RenderTargetSize; }
	// Game thread: the format of the copy target's texture; PF_Unknown until its resource is initialised.
	EPixelFormat GetRenderTargetFormat() const;

protected:
	bool IsActiveThisFrame_Internal(const FSceneViewExtensionContext& Context) const override { return true; }

private:
	// Render thread, after the tonemap pass of a view: copies its output, returns it unchanged.
	FScreenPassTexture CopyAfterTonemap_RenderThread(FRDGBuilder& GraphBuilder, const FSceneView& View, const FPostProcessMaterialInputs& Inputs);

	// Set on the game thread before its resource exists; the render thread uses it only once the resource is
	// initialised, which the render commands order after UpdateResource.
	UTextureRenderTarget2D* FinalSceneColorRT = nullptr;
	FIntPoint RenderTargetSize = FIntPoint(0, 0);
};
