// FRDGBuilder: the render graph of one frame's rendering (render thread). The CPU RHI draws as commands are
// recorded, so the stand-in's graph runs each pass when it is added, in order; Execute only ends the graph.
// Textures registered or created live as long as the builder (and their pooled targets beyond).
#pragma once

#include "CoreMinimal.h"
#include "RHICommandList.h"
#include "RenderGraphResources.h"

#include <functional>
#include <memory>
#include <vector>

struct FRDGEventName
{
	FRDGEventName() = default;
	explicit FRDGEventName(const TCHAR* InName) : Name(InName) {}
	const TCHAR* GetTCHAR() const { return Name; }
	const TCHAR* Name = TEXT("");
};
#define RDG_EVENT_NAME(Format, ...) FRDGEventName(TEXT(Format))
#define RDG_EVENT_SCOPE(GraphBuilder, Format, ...)

class RENDERCORE_API FRDGBuilder
{
public:
	explicit FRDGBuilder(FRHICommandListImmediate& InRHICmdList, FRDGEventName InName = FRDGEventName());
	~FRDGBuilder();
	UE_NONCOPYABLE(FRDGBuilder)

	// A graph texture for an existing pooled target; null for a null target. The same target gives the same
	// texture within one builder.
	FRDGTextureRef RegisterExternalTexture(const TRefCountPtr<IPooledRenderTarget>& ExternalPooledTexture, ERDGTextureFlags Flags = ERDGTextureFlags::None);
	// A new transient texture from the render-target pool.
	FRDGTextureRef CreateTexture(const FRDGTextureDesc& Desc, const TCHAR* Name, ERDGTextureFlags Flags = ERDGTextureFlags::None);

	// Pass parameters that live as long as the builder.
	template <typename ParameterStructType>
	ParameterStructType* AllocParameters()
	{
		auto Holder = std::make_shared<ParameterStructType>();
		ParameterStructType* Raw = Holder.get();
		Allocations.push_back(std::static_pointer_cast<void>(Holder));
		return Raw;
	}

	// Runs the pass at once with the immediate command list.
	template <typename ParameterStructType, typename LambdaType>
	void AddPass(FRDGEventName&& Name, const ParameterStructType* Parameters, ERDGPassFlags Flags, LambdaType&& Lambda)
	{
		++NumPasses;
		LastPassName = Name.GetTCHAR();
		Lambda(RHICmdList);
	}

	void Execute() { bExecuted = true; }
	FRHICommandListImmediate& RHICmdList;
	int32 GetNumPasses() const { return NumPasses; }
	const TCHAR* GetLastPassName() const { return LastPassName; }

private:
	std::vector<std::unique_ptr<FRDGTexture>> Textures;
	std::vector<std::shared_ptr<void>> Allocations;
	int32 NumPasses = 0;
	const TCHAR* LastPassName = TEXT("");
	bool bExecuted = false;
};
