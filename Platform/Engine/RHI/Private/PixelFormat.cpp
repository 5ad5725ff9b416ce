#include "PixelFormat.h"

#include <cmath>
#include <cstring>

int32 GetPixelFormatBytes(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_B8G8R8A8:
	case PF_R8G8B8A8: return 4;
	case PF_FloatRGBA: return 8;
	default: return 0;
	}
}

const TCHAR* GetPixelFormatString(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_B8G8R8A8: return TEXT("PF_B8G8R8A8");
	case PF_R8G8B8A8: return TEXT("PF_R8G8B8A8");
	case PF_FloatRGBA: return TEXT("PF_FloatRGBA");
	default: return TEXT("PF_Unknown");
	}
}

uint16 FFloat16::FromFloat(float Value)
{
	const _Float16 Half = static_cast<_Float16>(Value);
	uint16 Bits;
	std::memcpy(&Bits, &Half, sizeof(Bits));
	return Bits;
}

float FFloat16::ToFloat(uint16 Bits)
{
	_Float16 Half;
	std::memcpy(&Half, &Bits, sizeof(Bits));
	return static_cast<float>(Half);
}

static uint8 ToByte(float V)
{
	const float C = V < 0.f ? 0.f : (V > 1.f ? 1.f : V);
	return uint8(std::floor(C * 255.f + 0.5f));
}

FLinearColor ReadTexel(EPixelFormat Format, const uint8* T)
{
	switch (Format)
	{
	case PF_B8G8R8A8: return FLinearColor(T[2] / 255.f, T[1] / 255.f, T[0] / 255.f, T[3] / 255.f);
	case PF_R8G8B8A8: return FLinearColor(T[0] / 255.f, T[1] / 255.f, T[2] / 255.f, T[3] / 255.f);
	case PF_FloatRGBA:
	{
		uint16 H[4];
		std::memcpy(H, T, sizeof(H));
		return FLinearColor(FFloat16::ToFloat(H[0]), FFloat16::ToFloat(H[1]), FFloat16::ToFloat(H[2]), FFloat16::ToFloat(H[3]));
	}
	default: return FLinearColor::Transparent();
	}
}

void WriteTexel(EPixelFormat Format, const FLinearColor& C, uint8* T)
{
	switch (Format)
	{
	case PF_B8G8R8A8: T[0] = ToByte(C.B); T[1] = ToByte(C.G); T[2] = ToByte(C.R); T[3] = ToByte(C.A); break;
	case PF_R8G8B8A8: T[0] = ToByte(C.R); T[1] = ToByte(C.G); T[2] = ToByte(C.B); T[3] = ToByte(C.A); break;
	case PF_FloatRGBA:
	{
		const uint16 H[4] = {FFloat16::FromFloat(C.R), FFloat16::FromFloat(C.G), FFloat16::FromFloat(C.B), FFloat16::FromFloat(C.A)};
		std::memcpy(T, H, sizeof(H));
		break;
	}
	default: break;
	}
}

float LinearToSRGB(float L)
{
	if (!(L > 0.f)) return 0.f;
	if (L >= 1.f) return 1.f;
	return L <= 0.0031308f ? L * 12.92f : 1.055f * std::pow(L, 1.f / 2.4f) - 0.055f;
}
