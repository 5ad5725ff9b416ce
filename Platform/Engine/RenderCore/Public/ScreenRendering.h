// The screen shaders: a full-screen vertex shader and pixel shaders that resample texture 0.
#pragma once

#include "GlobalShader.h"

class RENDERCORE_API FScreenVS : public FGlobalShader
{
public:
	FScreenVS();
	FRHIVertexShader* GetRHIVertexShader() const override { return Shader.GetReference(); }
private:
	TRefCountPtr<FRHIVertexShader> Shader;
};

// Base of the resampling pixel shaders: texture 0 read through sampler 0.
class RENDERCORE_API FScreenPSBase : public FGlobalShader
{
public:
	FRHIPixelShader* GetRHIPixelShader() const override { return Shader.GetReference(); }
	void SetParameters(FRHICommandList& RHICmdList, FRHISamplerState* Sampler, FRHITexture* Texture) const;
protected:
	TRefCountPtr<FRHIPixelShader> Shader;
};

// Writes the sampled colour as it is.
class RENDERCORE_API FScreenPS : public FScreenPSBase
{
public:
	FScreenPS();
};

// Reads linear colour and writes display colour (the sRGB curve on red, green and blue).
class RENDERCORE_API FScreenPSsRGBSource : public FScreenPSBase
{
public:
	FScreenPSsRGBSource();
};
