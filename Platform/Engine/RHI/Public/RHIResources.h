// Resources of the CPU RHI. Textures live in system memory; a "GPU" frame passes when the render thread ends
// its frame (RHIEndFrame), which is what fences and read-backs measure their latency in.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "RHIDefinitions.h"
#include "Templates/RefCounting.h"

#include <atomic>

class RHI_API FRHIResource : public FRefCountBase
{
public:
	~FRHIResource() override = default;
};

struct FClearValueBinding
{
	FLinearColor Color = FLinearColor::Transparent();
	FClearValueBinding() = default;
	explicit FClearValueBinding(const FLinearColor& InColor) : Color(InColor) {}
	static FClearValueBinding Black() { return FClearValueBinding(FLinearColor(0, 0, 0, 1)); }
	static FClearValueBinding Transparent() { return FClearValueBinding(FLinearColor(0, 0, 0, 0)); }
	static FClearValueBinding None() { return FClearValueBinding(); }
};

struct FRHITextureDesc
{
	FIntPoint Extent = FIntPoint(0, 0);
	EPixelFormat Format = PF_Unknown;
	ETextureCreateFlags Flags = ETextureCreateFlags::None;
	FClearValueBinding ClearValue;
	uint16 NumMips = 1;
	uint16 NumSamples = 1;
	bool operator==(const FRHITextureDesc& O) const
	{
		return Extent == O.Extent && Format == O.Format && Flags == O.Flags && ClearValue.Color == O.ClearValue.Color
			&& NumMips == O.NumMips && NumSamples == O.NumSamples;
	}
};

struct FRHITextureCreateDesc : FRHITextureDesc
{
	const TCHAR* DebugName = TEXT("");
	ERHIAccess InitialState = ERHIAccess::SRVMask;

	static FRHITextureCreateDesc Create2D(const TCHAR* InDebugName, FIntPoint InExtent, EPixelFormat InFormat)
	{
		FRHITextureCreateDesc Desc;
		Desc.DebugName = InDebugName;
		Desc.Extent = InExtent;
		Desc.Format = InFormat;
		return Desc;
	}
	static FRHITextureCreateDesc Create2D(const TCHAR* InDebugName, int32 SizeX, int32 SizeY, EPixelFormat InFormat)
	{
		return Create2D(InDebugName, FIntPoint(SizeX, SizeY), InFormat);
	}
	FRHITextureCreateDesc& SetFlags(ETextureCreateFlags InFlags) { Flags = InFlags; return *this; }
	FRHITextureCreateDesc& AddFlags(ETextureCreateFlags InFlags) { Flags = Flags | InFlags; return *this; }
	FRHITextureCreateDesc& SetClearValue(FClearValueBinding InClear) { ClearValue = InClear; return *this; }
	FRHITextureCreateDesc& SetInitialState(ERHIAccess InState) { InitialState = InState; return *this; }
	FRHITextureCreateDesc& SetNumMips(uint16 InMips) { NumMips = InMips; return *this; }
};

// A 2D texture in memory: rows from the top, packed (stride Extent.X * texel bytes).
class RHI_API FRHITexture : public FRHIResource
{
public:
	explicit FRHITexture(const FRHITextureCreateDesc& InDesc);

	const FRHITextureDesc& GetDesc() const { return Desc; }
	FIntVector GetSizeXYZ() const { return FIntVector(Desc.Extent.X, Desc.Extent.Y, 1); }
	FIntPoint GetSizeXY() const { return Desc.Extent; }
	EPixelFormat GetFormat() const { return Desc.Format; }
	const FString& GetName() const { return Name; }

	// Render thread (or a test that owns the texture): the texel memory.
	uint8* GetData() { return Data.GetData(); }
	const uint8* GetData() const { return Data.GetData(); }
	int64 GetRowBytes() const { return int64(Desc.Extent.X) * GetPixelFormatBytes(Desc.Format); }
	int64 GetDataSize() const { return Data.Num(); }

	// The state the last transition (or render pass) left the texture in.
	ERHIAccess GetTrackedAccess() const { return Access.load(); }
	void SetTrackedAccess(ERHIAccess InAccess) { Access.store(InAccess); }

private:
	FRHITextureDesc Desc;
	FString Name;
	TArray<uint8> Data;
	std::atomic<ERHIAccess> Access;
};
using FRHITexture2D = FRHITexture;
using FTextureRHIRef = TRefCountPtr<FRHITexture>;
using FTexture2DRHIRef = FTextureRHIRef;

// The CPU rasteriser clamps at the texture's edges whatever the address modes say; the filter is honoured.
class RHI_API FRHISamplerState : public FRHIResource
{
public:
	FRHISamplerState(ESamplerFilter InFilter, ESamplerAddressMode InU, ESamplerAddressMode InV, ESamplerAddressMode InW)
		: Filter(InFilter), AddressU(InU), AddressV(InV), AddressW(InW) {}
	const ESamplerFilter Filter;
	const ESamplerAddressMode AddressU, AddressV, AddressW;
};
using FSamplerStateRHIRef = TRefCountPtr<FRHISamplerState>;

class FRHIBlendState : public FRHIResource {};
class FRHIRasterizerState : public FRHIResource
{
public:
	FRHIRasterizerState(ERasterizerFillMode InFill, ERasterizerCullMode InCull) : FillMode(InFill), CullMode(InCull) {}
	const ERasterizerFillMode FillMode;
	const ERasterizerCullMode CullMode;
};
class FRHIDepthStencilState : public FRHIResource
{
public:
	FRHIDepthStencilState(bool bInWrite, ECompareFunction InTest) : bEnableDepthWrite(bInWrite), DepthTest(InTest) {}
	const bool bEnableDepthWrite;
	const ECompareFunction DepthTest;
};
class FRHIVertexDeclaration : public FRHIResource {};

class RHI_API FRHIVertexShader : public FRHIResource
{
public:
	explicit FRHIVertexShader(const TCHAR* InName) : Name(InName) {}
	const FString Name;
};

// A pixel shader of the CPU RHI: a function from the colour sampled at a pixel's UV (texture 0 through sampler
// 0) to the colour written. Kinds let the rasteriser take exact fast paths for plain copies and the sRGB curve.
class RHI_API FRHIPixelShader : public FRHIResource
{
public:
	enum class EKind { Copy, LinearToSRGB, Custom };
	FRHIPixelShader(const TCHAR* InName, EKind InKind) : Name(InName), Kind(InKind) {}
	virtual FLinearColor Shade(const FLinearColor& Sampled) const;
	const FString Name;
	const EKind Kind;
};

// Signals once the "GPU" has ended a set number of frames after the command that wrote it.
class RHI_API FRHIGPUFence : public FRHIResource
{
public:
	explicit FRHIGPUFence(FName InName) : Name(InName) {}
	// Render thread: arms the fence at the current frame plus the simulated read-back latency.
	void WriteAtCurrentFrame();
	void Clear() { TargetFrame.store(-1); }
	bool Poll() const;
	// Writes enqueued but not yet executed; the CPU RHI executes them as they are recorded.
	std::atomic<int32> NumPendingWriteCommands{0};
	const FName Name;
private:
	std::atomic<int64> TargetFrame{-1};
};
using FGPUFenceRHIRef = TRefCountPtr<FRHIGPUFence>;

RHI_API FTextureRHIRef RHICreateTexture(const FRHITextureCreateDesc& Desc);
RHI_API FGPUFenceRHIRef RHICreateGPUFence(const FName& Name);
