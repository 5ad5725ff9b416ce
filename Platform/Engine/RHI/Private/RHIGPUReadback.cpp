/*
 * Copies a texture region into a CPU buffer with padded rows and height, and lets a reader fetch
 * it later. EnqueueCopy fills the buffer and then writes the fence; the reader polls IsReady,
 * calls Lock for the pointer and pitch, and calls Unlock when done. One object holds one copy, so
 * a new EnqueueCopy replaces the last.
 */
#include "RHI.h"
#include "RHIDrawWorkers.h"

#include <cstring>
#include <limits>

// Padding bytes carry this value, so a reader that ignores the row pitch sees it in its picture.
static constexpr uint8 PaddingByte = 0xCD;

FRHIGPUTextureReadback::FRHIGPUTextureReadback(FName RequestName) : Name(RequestName) {}

FRHIGPUTextureReadback::~FRHIGPUTextureReadback() = default;

void FRHIGPUTextureReadback::EnqueueCopy(FRHICommandList& RHICmdList, FRHITexture* Source, const FIntVector& Position, uint32 DestinationSlice, const FIntVector& Size)
{
	if (!Source) return;
	// The previous copy was never locked and is about to be lost, so it is counted.
	if (bCopyUnmapped) FRHICPUDevice::CountOverwrittenReadback();
	bCopyUnmapped = true;
	const FIntPoint Extent = Source->GetSizeXY();
	const int32 SrcX = FMath::Clamp(Position.X, 0, Extent.X);
	const int32 SrcY = FMath::Clamp(Position.Y, 0, Extent.Y);
	// Zero or less means the rest of the texture: with extent 1920, start 1800 and size 256, the
	// width is 120.
	const int32 Width = FMath::Min(Size.X > 0 ? Size.X : Extent.X - SrcX, Extent.X - SrcX);
	const int32 Height = FMath::Min(Size.Y > 0 ? Size.Y : Extent.Y - SrcY, Extent.Y - SrcY);
	const int32 TexelBytes = GetPixelFormatBytes(Source->GetFormat());

	const int32 PitchInPixels = FRHICPUDevice::GetReadbackRowPitch(Width);
	const int32 PaddedHeight = FRHICPUDevice::GetReadbackBufferHeight(Height);
	const int64 RowBytes = int64(PitchInPixels) * TexelBytes;
	const int64 Total = RowBytes * PaddedHeight;
	// The padded copy must fit one staging buffer, as the texture fits its own.
	if (Total > int64(std::numeric_limits<int32>::max())) return;
	CopySize = FIntPoint(Width, Height);
	RowPitchInPixels = PitchInPixels;
	BufferHeight = PaddedHeight;
	// Repeated copies of one size reuse the allocation; a new size may move it, which ends the
	// life of a pointer from Lock.
	if (Buffer.Num() != Total) Buffer.SetNumUninitialized(int32(Total));
	const int64 CopyRowBytes = int64(Width) * TexelBytes;
	const uint8* Src = Source->GetData() + (int64(SrcY) * Extent.X + SrcX) * TexelBytes;
	uint8* Dst = Buffer.GetData();
	if (Width == 0 || Height == 0)
	{
		// Nothing to copy (an empty texture or region): only padding, and the read-back still completes.
		if (Total > 0) std::memset(Dst, PaddingByte, size_t(Total));
	}
	else
	{
		// Without row padding and at full source width, both sides are contiguous and go as one
		// block.
		if (RowBytes == CopyRowBytes && Width == Extent.X)
		{
			RHIDrawWorkers::Copy(Dst, Src, CopyRowBytes * Height);
		}
		else
		{
			const int64 SourceRowBytes = Source->GetRowBytes();
			RHIDrawWorkers::ParallelRanges(Height, RHIDrawWorkers::MinRowsPerShare(CopyRowBytes * Height, RowBytes, Height), [=](int32 Begin, int32 End) {
				for (int64 Row = Begin; Row < End; ++Row)
				{
					// Each row writes only its own RowBytes of the buffer, so shares on different
					// threads never overlap.
					std::memcpy(Dst + Row * RowBytes, Src + Row * SourceRowBytes, size_t(CopyRowBytes));
					std::memset(Dst + Row * RowBytes + CopyRowBytes, PaddingByte, size_t(RowBytes - CopyRowBytes));
				}
			});
		}
		if (BufferHeight > Height) std::memset(Dst + Height * RowBytes, PaddingByte, size_t((BufferHeight - Height) * RowBytes));
	}

	if (!Fence) Fence = RHICreateGPUFence(Name);
	// Written after the bytes are in place, so a passed fence means a complete copy.
	Fence->WriteAtCurrentFrame();
}

bool FRHIGPUTextureReadback::IsReady() const
{
	// With no copy ever made this is also true, and Lock then returns null.
	return !Fence || (Fence->NumPendingWriteCommands.load() == 0 && Fence->Poll());
}

// The pitch is in pixels, not bytes. Lock does not wait, so poll IsReady first.
void* FRHIGPUTextureReadback::Lock(int32& OutRowPitchInPixels, int32* OutBufferHeight)
{
	bLocked = true;
	if (!Fence || Buffer.Num() == 0)
	{
		OutRowPitchInPixels = 0;
		if (OutBufferHeight) *OutBufferHeight = 0;
		return nullptr;
	}
	OutRowPitchInPixels = RowPitchInPixels;
	if (OutBufferHeight) *OutBufferHeight = BufferHeight;
	// Marks the copy as read, so the next EnqueueCopy does not count it as overwritten.
	bCopyUnmapped = false;
	return Buffer.GetData();
}

void FRHIGPUTextureReadback::Unlock() { bLocked = false; }
