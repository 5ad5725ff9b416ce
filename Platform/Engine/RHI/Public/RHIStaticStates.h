// Fixed-function state objects, one shared instance per combination, as the engine's static states.
#pragma once

#include "RHIResources.h"

template <ESamplerFilter Filter = SF_Point, ESamplerAddressMode AddressU = AM_Clamp, ESamplerAddressMode AddressV = AM_Clamp,
	ESamplerAddressMode AddressW = AM_Clamp>
class TStaticSamplerState
{
public:
	// The pointer is borrowed: the static reference inside keeps the object alive until static
	// destruction, so callers need not hold one.
	static FRHISamplerState* GetRHI()
	{
		// Built on the first call for this set of arguments; C++ makes that initialisation happen
		// once even when threads race to it.
		static FSamplerStateRHIRef State(new FRHISamplerState(Filter, AddressU, AddressV, AddressW));
		return State.GetReference();
	}
};

// The defaulted parameter has no effect on the state; it keeps this a template, written
// TStaticBlendState<> like its siblings.
template <int32 Unused = 0>
class TStaticBlendState
{
public:
	static FRHIBlendState* GetRHI()
	{
		static TRefCountPtr<FRHIBlendState> State(new FRHIBlendState());
		return State.GetReference();
	}
};

template <ERasterizerFillMode FillMode = FM_Solid, ERasterizerCullMode CullMode = CM_None>
class TStaticRasterizerState
{
public:
	static FRHIRasterizerState* GetRHI()
	{
		static TRefCountPtr<FRHIRasterizerState> State(new FRHIRasterizerState(FillMode, CullMode));
		return State.GetReference();
	}
};

template <bool bEnableDepthWrite = true, ECompareFunction DepthTest = CF_LessEqual>
class TStaticDepthStencilState
{
public:
	static FRHIDepthStencilState* GetRHI()
	{
		static TRefCountPtr<FRHIDepthStencilState> State(new FRHIDepthStencilState(bEnableDepthWrite, DepthTest));
		return State.GetReference();
	}
};
