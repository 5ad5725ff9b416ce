/*
 * Lends out render targets by description and keeps one reference to each in a list. A target
 * counts as free again once that reference is the last one, so callers return a target just by
 * letting go of it.
 */
#include "RenderTargetPool.h"

FRenderTargetPool GRenderTargetPool;

namespace
{
class FPooledRenderTarget : public IPooledRenderTarget
{
public:
	FPooledRenderTarget(const FPooledRenderTargetDesc& InDesc, const TCHAR* Name) : Desc(InDesc)
	{
		Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(Name, Desc.Extent, Desc.Format)
			.SetFlags(Desc.Flags | Desc.TargetableFlags).SetClearValue(Desc.ClearValue).SetInitialState(ERHIAccess::SRVMask));
	}
	const FPooledRenderTargetDesc& GetDesc() const override { return Desc; }
	FRHITexture* GetRHI() const override { return Texture.GetReference(); }
	// The pool's own entry accounts for one reference; a caller's pointer makes it two and marks
	// the target as in use.
	bool IsFree() const override { return GetRefCount() == 1; }

private:
	FPooledRenderTargetDesc Desc;
	FTextureRHIRef Texture;
};
} // namespace

bool FRenderTargetPool::FindFreeElement(FRHICommandListBase&, const FPooledRenderTargetDesc& Desc, TRefCountPtr<IPooledRenderTarget>& Out, const TCHAR* Name)
{
	if (!Desc.IsValid()) return false;
	// A caller that passes in a target with a matching description keeps it, without a search.
	if (Out && Out->GetDesc().Compare(Desc)) return true;
	Out.SafeRelease();
	for (TRefCountPtr<IPooledRenderTarget>& Element : Elements)
	{
		if (Element->IsFree() && Element->GetDesc().Compare(Desc))
		{
			Out = Element;
			return true;
		}
	}
	TRefCountPtr<IPooledRenderTarget> Created(new FPooledRenderTarget(Desc, Name));
	Elements.Add(Created);
	++NumCreated;
	Out = Created;
	return true;
}

void FRenderTargetPool::FreeUnusedResources()
{
	Elements.RemoveAll([](const TRefCountPtr<IPooledRenderTarget>& Element) { return Element->IsFree(); });
}

int32 FRenderTargetPool::GetNumElements() const { return Elements.Num(); }
