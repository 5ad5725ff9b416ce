// FPostProcessMaterialInputs: what a pass of the post-processing chain (and a callback after it) receives: the
// chain's scene colour and the scene textures, and the override output the chain's last pass must write to.
#pragma once

#include "CoreMinimal.h"
#include "ScreenPass.h"

enum class EPostProcessMaterialInput : uint32
{
	SceneColor = 0,
	SeparateTranslucency = 1,
	CombinedBloom = 2,
	PreTonemapHDRColor = 3,
	PostTonemapHDRColor = 4,
	Velocity = 5,
};
inline constexpr uint32 kPostProcessMaterialInputCountMax = 6;

struct RENDERER_API FPostProcessMaterialInputs
{
	void SetInput(EPostProcessMaterialInput Input, FScreenPassTexture Texture) { Textures[uint32(Input)] = Texture; }
	FScreenPassTexture GetInput(EPostProcessMaterialInput Input) const { return Textures[uint32(Input)]; }

	// The scene colour passed on unchanged; when the chain has an override output (the pass is the last one),
	// the colour is first copied there and the override output is returned.
	FScreenPassTexture ReturnUntouchedSceneColorForPostProcessing(FRDGBuilder& GraphBuilder) const;

	FScreenPassTexture Textures[kPostProcessMaterialInputCountMax];
	FScreenPassRenderTarget OverrideOutput;
	bool bFlipYAxis = false;
	bool bMetalMSAAHDRDecode = false;
};
