// FRHIGPUTextureReadback: an asynchronous texture copy into CPU-visible memory. The copy is taken when it is
// enqueued, but its fence only passes a settable number of frames later (RHI frames, see RHIEndFrame), and rows
// are padded to the settable pitch, so a reader that maps too early or ignores the pitch gets it wrong.
#pragma once

#include "RHICommandList.h"

class RHI_API FRHIGPUTextureReadback
{
public:
	explicit FRHIGPUTextureReadback(FName RequestName);
	~FRHIGPUTextureReadback();
	UE_NONCOPYABLE(FRHIGPUTextureReadback)

	// Render thread. A Size of 0 takes the whole texture from SourcePosition on.
	void EnqueueCopy(FRHICommandList& RHICmdList, FRHITexture* SourceTexture, const FIntVector& SourcePosition = FIntVector(0, 0, 0),
		uint32 DestinationSlice = 0, const FIntVector& Size = FIntVector(0, 0, 0));
	// True when no copy was ever enqueued or the last copy's fence has passed.
	bool IsReady() const;
	// The mapped rows (null before the first copy). Pitch and height are those of the padded buffer.
	void* Lock(int32& OutRowPitchInPixels, int32* OutBufferHeight = nullptr);
	void Unlock();
	// The fence of the last copy; null before the first copy.
	FRHIGPUFence* GetFence() const { return Fence.GetReference(); }
	FName GetName() const { return Name; }
	FIntPoint GetCopySize() const { return CopySize; }
	bool IsLocked() const { return bLocked; }

private:
	FName Name;
	FGPUFenceRHIRef Fence;
	TArray<uint8> Buffer;
	FIntPoint CopySize = FIntPoint(0, 0);
	int32 RowPitchInPixels = 0;
	int32 BufferHeight = 0;
	bool bLocked = false;
	// A copy was enqueued and has not been mapped since.
	bool bCopyUnmapped = false;
};
