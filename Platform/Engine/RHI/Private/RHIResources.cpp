/*
 * Implements texture storage, the built-in shader colour step, and fences that pass once the frame
 * counter reaches a stored target.
 */
#include "RHI.h"

#include <cstring>
#include <limits>

FRHITexture::FRHITexture(const FRHITextureCreateDesc& InDesc)
	: Desc(InDesc), Name(InDesc.DebugName ? InDesc.DebugName : TEXT("")), Access(InDesc.InitialState)
{
	// Computed in 64 bits: 16384 x 16384 texels of 8 bytes make 2^31 bytes, one over the limit.
	// Negative extents count as zero.
	const int64 Bytes = int64(FMath::Max(Desc.Extent.X, 0)) * FMath::Max(Desc.Extent.Y, 0) * GetPixelFormatBytes(Desc.Format);
	if (Bytes > int64(std::numeric_limits<int32>::max()))
	{
		// More than the device holds in one resource: the texture is made empty, so that nothing reads or
		// writes beyond its storage.
		Desc.Extent = FIntPoint(0, 0);
		return;
	}
	Data.SetNumZeroed(int32(Bytes));
}

FLinearColor FRHIPixelShader::Shade(const FLinearColor& S) const
{
	if (Kind == EKind::LinearToSRGB) return FLinearColor(LinearToSRGB(S.R), LinearToSRGB(S.G), LinearToSRGB(S.B), S.A);
	return S;
}

void FRHIGPUFence::WriteAtCurrentFrame()
{
	// Written at frame 10 with latency 1, the fence passes at frame 11; with latency 0 it passes
	// at once.
	TargetFrame.store(FRHICPUDevice::GetFrameNumber() + FRHICPUDevice::GetReadbackLatencyFrames());
}

bool FRHIGPUFence::Poll() const
{
	// A negative target keeps the fence from passing.
	const int64 Target = TargetFrame.load();
	return Target >= 0 && FRHICPUDevice::GetFrameNumber() >= Target;
}

FTextureRHIRef RHICreateTexture(const FRHITextureCreateDesc& Desc) { return FTextureRHIRef(new FRHITexture(Desc)); }

FGPUFenceRHIRef RHICreateGPUFence(const FName& Name) { return FGPUFenceRHIRef(new FRHIGPUFence(Name)); }
