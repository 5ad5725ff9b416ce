// FDynamicRHI: the running RHI, as GDynamicRHI. The CPU RHI poses as the graphics interface the engine was
// started with ("-d3d11", "-d3d12", "-vulkan" or "-opengl"; Direct3D 12 otherwise), which decides, for example,
// the byte order of a window's back buffer.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"

enum class ERHIInterfaceType
{
	Hidden,
	Null,
	D3D11,
	D3D12,
	Vulkan,
	Metal,
	Agx,
	OpenGL,
};

class RHI_API FDynamicRHI
{
public:
	virtual ~FDynamicRHI() = default;
	// Any thread.
	virtual ERHIInterfaceType GetInterfaceType() const;
	virtual const TCHAR* GetName() const;

	// Test seam: the interface type reported from now on, whatever the command line says; Hidden: the command
	// line's again.
	static void SetInterfaceTypeOverride(ERHIInterfaceType Type);
};

RHI_API extern FDynamicRHI* GDynamicRHI;

// The pixel format of a window's back buffer on the running RHI: RGBA on OpenGL, BGRA on the others.
RHI_API EPixelFormat GetBackBufferPixelFormat();
