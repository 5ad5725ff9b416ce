// Render-graph textures: handles to pooled render targets, registered with or created by a graph builder.
#pragma once

#include "CoreMinimal.h"
#include "RenderTargetPool.h"

enum class ERDGTextureFlags : uint8
{
	None = 0,
	MultiFrame = 1 << 0,
	SkipTracking = 1 << 1,
};

enum class ERDGPassFlags : uint16
{
	None = 0,
	Raster = 1 << 0,
	Compute = 1 << 1,
	Copy = 1 << 3,
	NeverCull = 1 << 4,
};

// The defaults describe no usable texture: a pool description with a zero extent fails IsValid, so
// the extent and format must be filled in.
struct FRDGTextureDesc
{
	FIntPoint Extent = FIntPoint(0, 0);
	EPixelFormat Format = PF_Unknown;
	FClearValueBinding ClearValue;
	ETextureCreateFlags Flags = ETextureCreateFlags::None;
	static FRDGTextureDesc Create2D(FIntPoint InExtent, EPixelFormat InFormat, FClearValueBinding InClearValue, ETextureCreateFlags InFlags)
	{
		FRDGTextureDesc Desc;
		Desc.Extent = InExtent;
		Desc.Format = InFormat;
		Desc.ClearValue = InClearValue;
		Desc.Flags = InFlags;
		return Desc;
	}
};

// Pairs a description and a name with a counted reference to the pooled target. While that
// reference is held, a target from the pool has more than one owner, so FindFreeElement will not
// hand it to anyone else.
class RENDERCORE_API FRDGTexture
{
public:
	FRDGTexture(const TCHAR* InName, const TRefCountPtr<IPooledRenderTarget>& InPooled);
	const FRDGTextureDesc Desc;
	// Only the pointer is kept, so the string must outlive the texture; literals do.
	const TCHAR* Name;
	FRHITexture* GetRHI() const { return Pooled ? Pooled->GetRHI() : nullptr; }
	const TRefCountPtr<IPooledRenderTarget>& GetPooledRenderTarget() const { return Pooled; }

private:
	TRefCountPtr<IPooledRenderTarget> Pooled;
};
using FRDGTextureRef = FRDGTexture*;

// A render target of a raster pass.
struct FRenderTargetBinding
{
	FRenderTargetBinding() = default;
	FRenderTargetBinding(FRDGTextureRef InTexture, ERenderTargetLoadAction InLoadAction, uint8 InMipIndex = 0, int16 InArraySlice = -1)
		: Texture(InTexture), LoadAction(InLoadAction), MipIndex(InMipIndex), ArraySlice(InArraySlice) {}
	FRDGTextureRef GetTexture() const { return Texture; }
	ERenderTargetLoadAction GetLoadAction() const { return LoadAction; }
	// Not owned: the graph texture must outlive the binding.
	FRDGTextureRef Texture = nullptr;
	ERenderTargetLoadAction LoadAction = ERenderTargetLoadAction::ENoAction;
	uint8 MipIndex = 0;
	int16 ArraySlice = -1;
};

// Eight fixed slots, each without a texture until assigned. The index is not checked and must stay
// below 8.
struct FRenderTargetBindingSlots
{
	FRenderTargetBinding Output[8];
	FRenderTargetBinding& operator[](uint32 Index) { return Output[Index]; }
	const FRenderTargetBinding& operator[](uint32 Index) const { return Output[Index]; }
};
