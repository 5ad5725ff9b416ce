/*
 * Provides the shared shader map and the screen shaders, each wrapping one RHI shader; the two
 * pixel shaders differ in the name and kind they pass, a plain copy or linear to sRGB.
 */
#include "ScreenRendering.h"

#include "CommonRenderResources.h"

FFilterVertexDeclaration GFilterVertexDeclaration;

FFilterVertexDeclaration::FFilterVertexDeclaration() : VertexDeclarationRHI(new FRHIVertexDeclaration()) {}

FGlobalShaderMap* GetGlobalShaderMap(ERHIFeatureLevel::Type)
{
	// Built on first use, and the same for every feature level.
	static FGlobalShaderMap Map;
	return &Map;
}

FScreenVS::FScreenVS() : Shader(new FRHIVertexShader(TEXT("FScreenVS"))) {}

void FScreenPSBase::SetParameters(FRHICommandList& RHICmdList, FRHISamplerState* Sampler, FRHITexture* Texture) const
{
	RHICmdList.SetPixelShaderTexture(0, Texture);
	RHICmdList.SetPixelShaderSampler(0, Sampler);
}

FScreenPS::FScreenPS() { Shader = new FRHIPixelShader(TEXT("FScreenPS"), FRHIPixelShader::EKind::Copy); }

FScreenPSsRGBSource::FScreenPSsRGBSource() { Shader = new FRHIPixelShader(TEXT("FScreenPSsRGBSource"), FRHIPixelShader::EKind::LinearToSRGB); }
