/*
 * Wraps pooled render targets as graph textures owned by the builder. Textures come in through
 * registration of an existing target or are taken from the global pool, and both routes add to the
 * same list and return a raw pointer into it. CreateRenderTarget turns a plain RHI texture into a
 * pooled target, which can then be registered. Failure is reported as null throughout, so callers
 * must test what they get.
 */
#include "RenderGraphBuilder.h"

namespace
{
// A null target, or one without a texture, gives a default description instead of failing.
FRDGTextureDesc DescOf(const TRefCountPtr<IPooledRenderTarget>& Pooled)
{
	FRDGTextureDesc Desc;
	if (FRHITexture* Texture = Pooled ? Pooled->GetRHI() : nullptr)
	{
		Desc.Extent = Texture->GetSizeXY();
		Desc.Format = Texture->GetFormat();
		Desc.ClearValue = Texture->GetDesc().ClearValue;
		Desc.Flags = Texture->GetDesc().Flags;
	}
	return Desc;
}

// A pooled target around a texture that the pool does not own.
class FExternalRenderTarget final : public IPooledRenderTarget
{
public:
	// InTexture is dereferenced at once and must not be null; CreateRenderTarget checks that
	// first.
	FExternalRenderTarget(FRHITexture* InTexture, const TCHAR* InName) : Texture(InTexture)
	{
		Desc.Extent = InTexture->GetSizeXY();
		Desc.Format = InTexture->GetFormat();
		Desc.ClearValue = InTexture->GetDesc().ClearValue;
		Desc.Flags = InTexture->GetDesc().Flags;
		Desc.DebugName = InName;
	}
	const FPooledRenderTargetDesc& GetDesc() const override { return Desc; }
	FRHITexture* GetRHI() const override { return Texture.GetReference(); }
	// The pool does not own the texture, so it is never reported as available for reuse.
	bool IsFree() const override { return false; }

private:
	// A counted reference: the texture lives at least as long as this wrapper.
	FTextureRHIRef Texture;
	FPooledRenderTargetDesc Desc;
};
} // namespace

// Desc is built from the parameter, not from the Pooled member, so the members' declaration order
// does not matter.
FRDGTexture::FRDGTexture(const TCHAR* InName, const TRefCountPtr<IPooledRenderTarget>& InPooled) : Desc(DescOf(InPooled)), Name(InName), Pooled(InPooled) {}

FRDGBuilder::FRDGBuilder(FRHICommandListImmediate& InRHICmdList, FRDGEventName) : RHICmdList(InRHICmdList) {}

FRDGBuilder::~FRDGBuilder() = default;

FRDGTextureRef FRDGBuilder::RegisterExternalTexture(const TRefCountPtr<IPooledRenderTarget>& ExternalPooledTexture, ERDGTextureFlags)
{
	if (!ExternalPooledTexture || !ExternalPooledTexture->GetRHI()) return nullptr;
	for (const std::unique_ptr<FRDGTexture>& Existing : Textures)
	{
		// Compares the textures, not the wrappers, so two pooled targets around one texture share
		// a single graph texture. Those made by CreateTexture are found too.
		if (Existing->GetRHI() == ExternalPooledTexture->GetRHI()) return Existing.get();
	}
	// Each entry is allocated separately, so pointers already handed out stay valid when the list
	// grows.
	Textures.push_back(std::make_unique<FRDGTexture>(TEXT("External"), ExternalPooledTexture));
	return Textures.back().get();
}

FRDGTextureRef FRDGBuilder::CreateTexture(const FRDGTextureDesc& Desc, const TCHAR* Name, ERDGTextureFlags)
{
	TRefCountPtr<IPooledRenderTarget> Pooled;
	const FPooledRenderTargetDesc PoolDesc = FPooledRenderTargetDesc::Create2DDesc(Desc.Extent, Desc.Format, Desc.ClearValue, Desc.Flags,
		ETextureCreateFlags::RenderTargetable | ETextureCreateFlags::ShaderResource);
	// The target is taken from the pool during this call, not when the graph is executed; on
	// failure nothing is added to the list.
	if (!GRenderTargetPool.FindFreeElement(RHICmdList, PoolDesc, Pooled, Name)) return nullptr;
	Textures.push_back(std::make_unique<FRDGTexture>(Name, Pooled));
	return Textures.back().get();
}

TRefCountPtr<IPooledRenderTarget> CreateRenderTarget(FRHITexture* Texture, const TCHAR* Name)
{
	if (!Texture) return TRefCountPtr<IPooledRenderTarget>();
	return TRefCountPtr<IPooledRenderTarget>(new FExternalRenderTarget(Texture, Name));
}
