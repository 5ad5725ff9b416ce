// Enumerations of the CPU RHI: resource access states, render-target actions, fixed-function states.
#pragma once

#include "CoreMinimal.h"

namespace ERHIFeatureLevel
{
// The enum is unscoped inside a namespace, so values read as ERHIFeatureLevel::SM5 yet convert to
// int. Num is the count (3) only while it stays last.
enum Type { ES3_1, SM5, SM6, Num };
}

// Shader platforms; the CPU RHI runs one, which it reports as the PC's shader model 5 platform.
enum EShaderPlatform : uint16
{
	SP_PCD3D_SM5 = 0,
	SP_PCD3D_SM6 = 1,
	SP_VULKAN_SM5 = 2,
	SP_NumPlatforms,
};

enum class ERHIAccess : uint32
{
	// No bits at all, so EnumHasAnyFlags gives false for Unknown whatever it is tested against.
	Unknown = 0,
	CPURead = 1 << 0,
	Present = 1 << 1,
	SRVCompute = 1 << 2,
	SRVGraphicsPixel = 1 << 8,
	SRVGraphicsNonPixel = 1 << 11,
	// Has a bit of its own (8) besides the pixel (256) and non-pixel (2048) ones, 2312 in all. A
	// texture in SRVGraphicsPixel alone therefore passes an any-flag test against SRVGraphics but
	// does not compare equal to it.
	SRVGraphics = (1 << 3) | SRVGraphicsPixel | SRVGraphicsNonPixel,
	CopySrc = 1 << 4,
	RTV = 1 << 5,
	CopyDest = 1 << 6,
	UAVGraphics = 1 << 7,
	DSVRead = 1 << 9,
	DSVWrite = 1 << 10,
	// 4 | 2312 = 2316: every shader-read bit, and none of the write or copy bits.
	SRVMask = SRVCompute | SRVGraphics,
};
inline ERHIAccess operator|(ERHIAccess A, ERHIAccess B) { return ERHIAccess(uint32(A) | uint32(B)); }
// One shared bit is enough; this does not check that all of Flags are set.
inline bool EnumHasAnyFlags(ERHIAccess Value, ERHIAccess Flags) { return (uint32(Value) & uint32(Flags)) != 0; }

enum class ETextureCreateFlags : uint64
{
	None = 0,
	RenderTargetable = 1 << 0,
	ShaderResource = 1 << 1,
	SRGB = 1 << 2,
	CPUReadback = 1 << 3,
	// The shifts are done in int, before widening to the 64-bit underlying type, so a flag at bit
	// 31 or above needs a 64-bit literal.
	UAV = 1 << 4,
};
inline ETextureCreateFlags operator|(ETextureCreateFlags A, ETextureCreateFlags B) { return ETextureCreateFlags(uint64(A) | uint64(B)); }
inline bool EnumHasAnyFlags(ETextureCreateFlags Value, ETextureCreateFlags Flags) { return (uint64(Value) & uint64(Flags)) != 0; }
using ETextureCreateFlagsType = ETextureCreateFlags;
#define TexCreate_None ETextureCreateFlags::None
#define TexCreate_RenderTargetable ETextureCreateFlags::RenderTargetable
#define TexCreate_ShaderResource ETextureCreateFlags::ShaderResource
#define TexCreate_SRGB ETextureCreateFlags::SRGB

// The values of both action enums must stay below 16, as ERenderTargetActions packs each into four
// bits.
enum class ERenderTargetLoadAction : uint8 { ENoAction, ELoad, EClear };
enum class ERenderTargetStoreAction : uint8 { ENoAction, EStore };

// Load action in the high nibble, store action in the low one.
enum class ERenderTargetActions : uint8
{
	DontLoad_DontStore = (uint8(ERenderTargetLoadAction::ENoAction) << 4) | uint8(ERenderTargetStoreAction::ENoAction),
	DontLoad_Store = (uint8(ERenderTargetLoadAction::ENoAction) << 4) | uint8(ERenderTargetStoreAction::EStore),
	// (2 << 4) | 1 = 0x21; GetLoadAction shifts it back to 2 (EClear) and GetStoreAction masks it
	// to 1 (EStore).
	Clear_Store = (uint8(ERenderTargetLoadAction::EClear) << 4) | uint8(ERenderTargetStoreAction::EStore),
	Load_Store = (uint8(ERenderTargetLoadAction::ELoad) << 4) | uint8(ERenderTargetStoreAction::EStore),
	Clear_DontStore = (uint8(ERenderTargetLoadAction::EClear) << 4) | uint8(ERenderTargetStoreAction::ENoAction),
	Load_DontStore = (uint8(ERenderTargetLoadAction::ELoad) << 4) | uint8(ERenderTargetStoreAction::ENoAction),
};
inline ERenderTargetLoadAction GetLoadAction(ERenderTargetActions Action) { return ERenderTargetLoadAction(uint8(Action) >> 4); }
inline ERenderTargetStoreAction GetStoreAction(ERenderTargetActions Action) { return ERenderTargetStoreAction(uint8(Action) & 0xf); }

enum ESamplerFilter { SF_Point, SF_Bilinear, SF_Trilinear, SF_AnisotropicPoint, SF_AnisotropicLinear };
enum ESamplerAddressMode { AM_Wrap, AM_Clamp, AM_Mirror, AM_Border };
enum ERasterizerFillMode { FM_Point, FM_Wireframe, FM_Solid };
enum ERasterizerCullMode { CM_None, CM_CW, CM_CCW };
enum ECompareFunction { CF_Less, CF_LessEqual, CF_Greater, CF_GreaterEqual, CF_Equal, CF_NotEqual, CF_Never, CF_Always };
enum EPrimitiveType { PT_TriangleList, PT_TriangleStrip, PT_LineList, PT_PointList };
