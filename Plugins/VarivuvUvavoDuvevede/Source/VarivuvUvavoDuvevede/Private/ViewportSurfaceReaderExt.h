// FViewportSurfaceReaderExt: one read-back surface of the grabber core with the resample pass that fills it.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "RHI.h"

class FViewportSurfaceReaderExt
{
public:
	FViewportSurfaceReaderExt(EPixelFormat InPixelFormat, FIntPoint InBufferSize);
	~FViewportSurfaceReaderExt();
	FViewportSurfaceReaderExt(FViewportSurfaceReaderExt&& Other) noexcept;
	FViewportSurfaceReaderExt(const FViewportSurfaceReaderExt&) = delete;
	FViewportSurfaceReaderExt& operator=(const FViewportSurfaceReaderExt&) = delete;

	// Game thread: a new read-back of the given size, made on the render thread ("CreateReadback").
	void Resize(uint32 InWidth, uint32 InHeight);
	void SetCaptureRect(const FIntRect& InCaptureRect) { CaptureRect = InCaptureRect; }
	void SetTextureSize(const FIntPoint& InTextureSize) { TextureSize = InTextureSize; }

	// Render thread: when the last copy has finished, maps it and calls Callback(Pixels, RowPitchInPixels,
	// BufferHeight); a copy still in flight is left alone (the next resolve overwrites it).
	void ReadbackIfReady(const TFunction<void(void* Pixels, int32 RowPitchInPixels, int32 BufferHeight)>& Callback);
	// Render thread: resamples SourceTexture's capture rectangle into a pooled target of the surface's size,
	// aspect kept, and enqueues the target's copy into the read-back.
	void ResolveRenderTarget(FRHICommandListImmediate& RHICmdList, const FTextureRHIRef& SourceTexture, bool bIsFinalColor);

	int32 GetWidth() const { return Width; }
	int32 GetHeight() const { return Height; }
	EPixelFormat GetPixelFormat() const { return PixelFormat; }

private:
	int32 Width = 0;
	int32 Height = 0;
	// Owned; created and replaced on the render thread.
	FRHIGPUTextureReadback* Readback = nullptr;
	// Filled when the read-back is mapped; render thread.
	int32 RowPitchInPixels = 0;
	int32 BufferHeight = 0;
	FIntRect CaptureRect;
	FIntPoint TextureSize = FIntPoint(0, 0);
	EPixelFormat PixelFormat = PF_Unknown;
};
