/*
 * Resolves material settings and parameters through a chain of parents and mirrors the result to
 * the render thread. An instance looks in its own overrides first and then asks its parent, while
 * domain and blending settings come from the root material. Setting a parameter rebuilds a
 * complete snapshot and queues it for the proxy, so the render thread reads its own copy. The
 * proxy's deletion goes through the same queue.
 */
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "RenderingThread.h"
#include "UObject/UObjectGlobals.h"

// The proxy is owned through a raw pointer and released in BeginDestroy.
UMaterialInterface::UMaterialInterface() : RenderProxy(new FMaterialRenderProxy()) {}

EMaterialDomain UMaterialInterface::GetMaterialDomain() const
{
	const UMaterial* Material = GetMaterial();
	return Material ? Material->MaterialDomain : MD_Surface;
}

EBlendableLocation UMaterialInterface::GetBlendableLocation() const
{
	const UMaterial* Material = GetMaterial();
	return Material ? Material->BlendableLocation : BL_SceneColorAfterTonemapping;
}

int32 UMaterialInterface::GetBlendablePriority() const
{
	const UMaterial* Material = GetMaterial();
	return Material ? Material->BlendablePriority : 0;
}

// These end the lookup: with no parameters here, the result is false and the caller's value stays
// unchanged.
bool UMaterialInterface::GetScalarParameterValue(FName, float&) const { return false; }
bool UMaterialInterface::GetVectorParameterValue(FName, FLinearColor&) const { return false; }

FMaterialRenderData UMaterialInterface::BuildRenderData() const { return FMaterialRenderData(); }

void UMaterialInterface::UpdateRenderProxy()
{
	// The pointer is null once destruction has begun, and updates are then ignored.
	if (!RenderProxy) return;
	FMaterialRenderData Data = BuildRenderData();
	Data.MaterialName = GetName();
	FMaterialRenderProxy* Proxy = RenderProxy;
	// The command captures the proxy and the data, not this object, so it does not depend on the
	// object still existing. The lambda is mutable so that Data can be moved out of it.
	ENQUEUE_RENDER_COMMAND(UpdateMaterialRenderProxy)([Proxy, Data = MoveTemp(Data)]() mutable { Proxy->SetData_RenderThread(MoveTemp(Data)); });
}

void UMaterialInterface::BeginDestroy()
{
	if (RenderProxy)
	{
		// Frames queued before still read the proxy; it goes after them.
		FMaterialRenderProxy* Proxy = RenderProxy;
		// Cleared before queueing, so a later update finds no proxy and a repeated call cannot
		// queue a second delete.
		RenderProxy = nullptr;
		ENQUEUE_RENDER_COMMAND(DeleteMaterialRenderProxy)([Proxy]() { delete Proxy; });
	}
	Super::BeginDestroy();
}

UMaterial* UMaterialInstance::GetMaterial() { return Parent ? Parent->GetMaterial() : nullptr; }
// The cast selects the const overload. Parents may be instances themselves, so this recurses to
// the root; a cycle of parents would never end.
const UMaterial* UMaterialInstance::GetMaterial() const { return Parent ? static_cast<const UMaterialInterface*>(Parent.Get())->GetMaterial() : nullptr; }

bool UMaterialInstance::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	if (const float* Value = ScalarParameterValues.Find(ParameterName)) { OutValue = *Value; return true; }
	return Parent && Parent->GetScalarParameterValue(ParameterName, OutValue);
}

bool UMaterialInstance::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	if (const FLinearColor* Value = VectorParameterValues.Find(ParameterName)) { OutValue = *Value; return true; }
	return Parent && Parent->GetVectorParameterValue(ParameterName, OutValue);
}

FMaterialRenderData UMaterialInstance::BuildRenderData() const
{
	const UMaterial* Material = GetMaterial();
	return Material ? Material->BuildRenderDataFor(this) : FMaterialRenderData();
}

void UMaterialInstance::SetScalarParameterValueInternal(FName ParameterName, float Value)
{
	ScalarParameterValues.Add(ParameterName, Value);
	// Each set rebuilds and queues the full data, so setting ten parameters costs ten updates.
	UpdateRenderProxy();
}

void UMaterialInstance::SetVectorParameterValueInternal(FName ParameterName, const FLinearColor& Value)
{
	VectorParameterValues.Add(ParameterName, Value);
	UpdateRenderProxy();
}

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name)
{
	UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(InOuter ? InOuter : (UObject*)GetTransientPackage(),
		UMaterialInstanceDynamic::StaticClass(), Name);
	Instance->Parent = ParentMaterial;
	// The parent must be assigned first, because the render data is resolved through it. With a
	// null parent the data is empty.
	Instance->UpdateRenderProxy();
	return Instance;
}
