#pragma once

#include "RHI.h"

// The vertex layout of screen-space filter passes.
struct RENDERCORE_API FFilterVertexDeclaration
{
	TRefCountPtr<FRHIVertexDeclaration> VertexDeclarationRHI;
	FFilterVertexDeclaration();
};

RENDERCORE_API extern FFilterVertexDeclaration GFilterVertexDeclaration;
