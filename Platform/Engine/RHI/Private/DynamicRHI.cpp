/*
 * Reports which graphics interface the CPU RHI presents itself as; the device object is the same
 * whatever the answer. An override set in code wins, then the command line switches, then D3D12.
 * The type is worked out on each call, so the name and the back buffer format follow a later
 * override.
 */
#include "DynamicRHI.h"
#include "Misc/CommandLine.h"
#include "PixelFormat.h"

#include <atomic>

namespace
{
// Hidden stands for no override, so storing it brings the command line back into force.
std::atomic<ERHIInterfaceType> GInterfaceOverride{ERHIInterfaceType::Hidden};
FDynamicRHI GCPUDynamicRHI;
} // namespace

FDynamicRHI* GDynamicRHI = &GCPUDynamicRHI;

ERHIInterfaceType FDynamicRHI::GetInterfaceType() const
{
	const ERHIInterfaceType Override = GInterfaceOverride.load();
	if (Override != ERHIInterfaceType::Hidden) return Override;
	const TCHAR* CommandLine = FCommandLine::Get();
	if (FParse::Param(CommandLine, TEXT("opengl"))) return ERHIInterfaceType::OpenGL;
	if (FParse::Param(CommandLine, TEXT("vulkan"))) return ERHIInterfaceType::Vulkan;
	if (FParse::Param(CommandLine, TEXT("d3d11")) || FParse::Param(CommandLine, TEXT("dx11"))) return ERHIInterfaceType::D3D11;
	return ERHIInterfaceType::D3D12;
}

const TCHAR* FDynamicRHI::GetName() const
{
	switch (GetInterfaceType())
	{
	case ERHIInterfaceType::OpenGL: return TEXT("OpenGL");
	case ERHIInterfaceType::Vulkan: return TEXT("Vulkan");
	case ERHIInterfaceType::D3D11: return TEXT("D3D11");
	default: return TEXT("D3D12");
	}
}

void FDynamicRHI::SetInterfaceTypeOverride(ERHIInterfaceType Type) { GInterfaceOverride.store(Type); }

EPixelFormat GetBackBufferPixelFormat()
{
	return GDynamicRHI->GetInterfaceType() == ERHIInterfaceType::OpenGL ? PF_R8G8B8A8 : PF_B8G8R8A8;
}
