// The render-target pool: transient render targets reused by description. A target handed back keeps its
// contents, so a pass that loads instead of clearing sees what the last user left in it.
#pragma once

#include "CoreMinimal.h"
#include "RHI.h"

struct FPooledRenderTargetDesc
{
	FIntPoint Extent = FIntPoint(0, 0);
	EPixelFormat Format = PF_Unknown;
	FClearValueBinding ClearValue;
	ETextureCreateFlags Flags = ETextureCreateFlags::None;
	ETextureCreateFlags TargetableFlags = ETextureCreateFlags::None;
	FString DebugName;

	static FPooledRenderTargetDesc Create2DDesc(FIntPoint InExtent, EPixelFormat InFormat, const FClearValueBinding& InClearValue,
		ETextureCreateFlags InFlags, ETextureCreateFlags InTargetableFlags, bool bInForceSeparateTargetAndShaderResource = false)
	{
		FPooledRenderTargetDesc Desc;
		Desc.Extent = InExtent;
		Desc.Format = InFormat;
		Desc.ClearValue = InClearValue;
		Desc.Flags = InFlags;
		Desc.TargetableFlags = InTargetableFlags;
		return Desc;
	}
	bool IsValid() const { return Extent.X > 0 && Extent.Y > 0 && GetPixelFormatBytes(Format) > 0; }
	// Descriptions that can share one pooled target (the debug name does not count).
	bool Compare(const FPooledRenderTargetDesc& O) const
	{
		return Extent == O.Extent && Format == O.Format && ClearValue.Color == O.ClearValue.Color && Flags == O.Flags && TargetableFlags == O.TargetableFlags;
	}
};

class RENDERCORE_API IPooledRenderTarget : public FRefCountBase
{
public:
	virtual const FPooledRenderTargetDesc& GetDesc() const = 0;
	virtual FRHITexture* GetRHI() const = 0;
	// True while only the pool holds it.
	virtual bool IsFree() const = 0;
};

class RENDERCORE_API FRenderTargetPool
{
public:
	// Render thread: a free target with the same description, else a new one. False for an invalid description.
	bool FindFreeElement(FRHICommandListBase& RHICmdList, const FPooledRenderTargetDesc& Desc, TRefCountPtr<IPooledRenderTarget>& Out, const TCHAR* Name);
	// Render thread: frees the targets nobody holds.
	void FreeUnusedResources();
	int32 GetNumElements() const;
	// Targets created since the start (reuses do not count).
	int32 GetNumCreated() const { return NumCreated; }

private:
	TArray<TRefCountPtr<IPooledRenderTarget>> Elements;
	int32 NumCreated = 0;
};

RENDERCORE_API extern FRenderTargetPool GRenderTargetPool;

// Wraps an existing RHI texture as a pooled render target that the pool does not own (for registering it with a
// render graph). Null for a null texture.
RENDERCORE_API TRefCountPtr<IPooledRenderTarget> CreateRenderTarget(FRHITexture* Texture, const TCHAR* Name);
