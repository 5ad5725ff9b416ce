// Texel formats of the CPU RHI and the conversions between their memory and linear colour.
#pragma once

#include "CoreMinimal.h"

enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_B8G8R8A8 = 2,
	PF_FloatRGBA = 10,
	PF_R8G8B8A8 = 56,
	PF_MAX = 90,
};

// Bytes of one texel; 0 for formats the CPU RHI cannot hold.
RHI_API int32 GetPixelFormatBytes(EPixelFormat Format);
RHI_API const TCHAR* GetPixelFormatString(EPixelFormat Format);

// IEEE half floats, as PF_FloatRGBA stores them (R, G, B, A in that order).
struct RHI_API FFloat16
{
	static uint16 FromFloat(float Value);
	static float ToFloat(uint16 Bits);
};

// One texel of the given format, read as colour: 8-bit channels as value / 255, half floats as they are.
RHI_API FLinearColor ReadTexel(EPixelFormat Format, const uint8* Texel);
// The reverse: 8-bit channels are clamped to [0, 1] and rounded to the nearest step.
RHI_API void WriteTexel(EPixelFormat Format, const FLinearColor& Color, uint8* Texel);
// Count texels written as WriteTexel writes each (not-a-number becomes 0 in 8-bit channels), a row at a time.
RHI_API void WriteTexelRow(EPixelFormat Format, const FLinearColor* Colors, int32 Count, uint8* Texels);

// Linear light to display colour (the sRGB curve), per channel, for values in [0, 1].
RHI_API float LinearToSRGB(float Linear);
