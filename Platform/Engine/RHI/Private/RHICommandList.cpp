// The rasteriser of the CPU RHI: textured rectangles sampled at pixel centres, with exact fast paths for the
// draws that frame capture makes every frame (same-format copies and half floats through the sRGB curve).
#include "RHI.h"

#include <cmath>
#include <cstring>

namespace
{
uint8 UnitToByte(float V)
{
	const float C = V < 0.f ? 0.f : (V > 1.f ? 1.f : V);
	return uint8(std::floor(C * 255.f + 0.5f));
}

struct FHalfTables
{
	uint8 ToSRGB[65536];
	uint8 ToUnorm[65536];
	FHalfTables()
	{
		for (int32 Bits = 0; Bits < 65536; ++Bits)
		{
			const float V = FFloat16::ToFloat(uint16(Bits));
			ToSRGB[Bits] = UnitToByte(LinearToSRGB(V));
			ToUnorm[Bits] = std::isnan(V) ? 0 : UnitToByte(V);
		}
	}
};
const FHalfTables& HalfTables()
{
	static const FHalfTables Tables;
	return Tables;
}

int32 PointTexel(float Coord, int32 Size)
{
	const int32 T = int32(std::floor(double(Coord) * Size));
	return T < 0 ? 0 : (T >= Size ? Size - 1 : T);
}

FLinearColor Lerp(const FLinearColor& A, const FLinearColor& B, float T)
{
	return FLinearColor(A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T);
}

FLinearColor SampleBilinear(const FRHITexture& Tex, float U, float V)
{
	const FIntPoint E = Tex.GetSizeXY();
	const int32 Bytes = GetPixelFormatBytes(Tex.GetFormat());
	const double FX = double(U) * E.X - 0.5, FY = double(V) * E.Y - 0.5;
	const int32 X0 = int32(std::floor(FX)), Y0 = int32(std::floor(FY));
	const float WX = float(FX - X0), WY = float(FY - Y0);
	auto Fetch = [&](int32 X, int32 Y) {
		X = FMath::Clamp(X, 0, E.X - 1);
		Y = FMath::Clamp(Y, 0, E.Y - 1);
		return ReadTexel(Tex.GetFormat(), Tex.GetData() + (int64(Y) * E.X + X) * Bytes);
	};
	return Lerp(Lerp(Fetch(X0, Y0), Fetch(X0 + 1, Y0), WX), Lerp(Fetch(X0, Y0 + 1), Fetch(X0 + 1, Y0 + 1), WX), WY);
}

void FillTexture(FRHITexture* Texture, const FLinearColor& Color)
{
	const int32 Bytes = GetPixelFormatBytes(Texture->GetFormat());
	if (Bytes == 0 || Texture->GetDataSize() == 0) return;
	uint8* Data = Texture->GetData();
	const int64 Size = Texture->GetDataSize();
	WriteTexel(Texture->GetFormat(), Color, Data);
	// The filled part doubles with each copy: a clear costs about one pass over the texture.
	for (int64 Filled = Bytes; Filled < Size; Filled *= 2) std::memcpy(Data + Filled, Data, size_t(FMath::Min(Filled, Size - Filled)));
}
} // namespace

void FRHICommandList::BeginRenderPass(const FRHIRenderPassInfo& Info, const TCHAR* Name)
{
	if (PassTarget) FRHICPUDevice::AddValidationReport(FString::Printf(TEXT("Render pass '%s' begun inside '%s'"), Name, *PassName));
	PassTarget = Info.ColorRenderTargets[0].RenderTarget;
	PassName = Name ? Name : TEXT("");
	if (!PassTarget) return;
	PassTarget->SetTrackedAccess(ERHIAccess::RTV);
	const FIntPoint E = PassTarget->GetSizeXY();
	ViewMinX = 0; ViewMinY = 0; ViewMaxX = float(E.X); ViewMaxY = float(E.Y);
	if (GetLoadAction(Info.ColorRenderTargets[0].Action) == ERenderTargetLoadAction::EClear)
	{
		FillTexture(PassTarget, PassTarget->GetDesc().ClearValue.Color);
	}
}

void FRHICommandList::EndRenderPass()
{
	PassTarget = nullptr;
	BoundTexture.SafeRelease();
}

void FRHICommandList::SetViewport(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ)
{
	ViewMinX = MinX; ViewMinY = MinY; ViewMaxX = MaxX; ViewMaxY = MaxY;
}

void FRHICommandList::ApplyCachedRenderTargets(FGraphicsPipelineStateInitializer& Initializer) const
{
	Initializer.RenderTargetsEnabled = PassTarget ? 1 : 0;
	Initializer.RenderTargetFormats[0] = PassTarget ? PassTarget->GetFormat() : PF_Unknown;
}

void FRHICommandList::SetGraphicsPipelineState(const FGraphicsPipelineStateInitializer& Initializer) { Pipeline = Initializer; }

void FRHICommandList::SetPixelShaderTexture(uint32 Index, FRHITexture* Texture)
{
	if (Index == 0) BoundTexture = Texture;
}

void FRHICommandList::SetPixelShaderSampler(uint32 Index, FRHISamplerState* Sampler)
{
	if (Index == 0) BoundSampler = Sampler;
}

void FRHICommandList::Transition(const FRHITransitionInfo& Info)
{
	if (Info.Texture) Info.Texture->SetTrackedAccess(Info.AccessAfter);
}

void FRHICommandList::Transition(std::initializer_list<FRHITransitionInfo> Infos)
{
	for (const FRHITransitionInfo& Info : Infos) Transition(Info);
}

void FRHICommandList::ClearRenderTarget(FRHITexture* Texture, const FLinearColor& Color)
{
	if (Texture) FillTexture(Texture, Color);
}

void FRHICommandList::CopyTexture(FRHITexture* Source, FRHITexture* Dest, FIntPoint Size, FIntPoint SrcPos, FIntPoint DstPos)
{
	if (!Source || !Dest) return;
	const FIntPoint SE = Source->GetSizeXY(), DE = Dest->GetSizeXY();
	const int32 W = FMath::Min(Size.X > 0 ? Size.X : SE.X, FMath::Min(SE.X - SrcPos.X, DE.X - DstPos.X));
	const int32 H = FMath::Min(Size.Y > 0 ? Size.Y : SE.Y, FMath::Min(SE.Y - SrcPos.Y, DE.Y - DstPos.Y));
	const int32 SB = GetPixelFormatBytes(Source->GetFormat()), DB = GetPixelFormatBytes(Dest->GetFormat());
	for (int32 Y = 0; Y < H; ++Y)
	{
		const uint8* S = Source->GetData() + (int64(SrcPos.Y + Y) * SE.X + SrcPos.X) * SB;
		uint8* D = Dest->GetData() + (int64(DstPos.Y + Y) * DE.X + DstPos.X) * DB;
		if (Source->GetFormat() == Dest->GetFormat())
		{
			std::memcpy(D, S, size_t(W) * SB);
		}
		else
		{
			for (int32 X = 0; X < W; ++X) WriteTexel(Dest->GetFormat(), ReadTexel(Source->GetFormat(), S + X * SB), D + X * DB);
		}
	}
}

void FRHICommandList::DrawTexturedRect(const FRHITexturedRect& Rect)
{
	FRHIPixelShader* Shader = Pipeline.BoundShaderState.PixelShaderRHI;
	if (!PassTarget || !Shader)
	{
		FRHICPUDevice::AddValidationReport(TEXT("Draw without a render pass or a pixel shader"));
		return;
	}
	FRHITexture* Tex = BoundTexture.GetReference();
	const ESamplerFilter Filter = BoundSampler ? BoundSampler->Filter : SF_Point;

	FRHIDrawRecord Record;
	Record.PassName = PassName;
	Record.TargetName = PassTarget->GetName();
	Record.SourceName = Tex ? Tex->GetName() : FString();
	Record.VertexShader = Pipeline.BoundShaderState.VertexShaderRHI ? Pipeline.BoundShaderState.VertexShaderRHI->Name : FString(Rect.VertexShaderName);
	Record.PixelShader = Shader->Name;
	Record.Filter = Filter;
	Record.TargetSize = PassTarget->GetSizeXY();
	Record.SourceSize = Tex ? Tex->GetSizeXY() : FIntPoint(0, 0);
	Record.X = Rect.X; Record.Y = Rect.Y; Record.SizeX = Rect.SizeX; Record.SizeY = Rect.SizeY;
	Record.U = Rect.U; Record.V = Rect.V; Record.SizeU = Rect.SizeU; Record.SizeV = Rect.SizeV;
	FRHICPUDevice::AddDrawRecord(MoveTemp(Record));

	if (!Tex)
	{
		FRHICPUDevice::AddValidationReport(FString::Printf(TEXT("Draw in pass '%s' without a texture"), *PassName));
		return;
	}
	if (Tex == PassTarget || (EnumHasAnyFlags(Tex->GetTrackedAccess(), ERHIAccess::RTV) && !EnumHasAnyFlags(Tex->GetTrackedAccess(), ERHIAccess::SRVMask)))
	{
		FRHICPUDevice::AddValidationReport(FString::Printf(TEXT("Texture '%s' sampled in a render-target state in pass '%s'"), *Tex->GetName(), *PassName));
	}
	if (Rect.SizeX <= 0 || Rect.SizeY <= 0) return;

	// Pixel P is covered when its centre P + 0.5 lies in [X, X + SizeX); the rectangle is viewport-relative.
	const FIntPoint TE = PassTarget->GetSizeXY();
	const float OX = ViewMinX + Rect.X, OY = ViewMinY + Rect.Y;
	const int32 X0 = FMath::Max(int32(std::ceil(OX - 0.5f)), FMath::Max(int32(std::ceil(ViewMinX - 0.5f)), 0));
	const int32 X1 = FMath::Min(int32(std::ceil(OX + Rect.SizeX - 0.5f)), FMath::Min(int32(std::ceil(ViewMaxX - 0.5f)), TE.X));
	const int32 Y0 = FMath::Max(int32(std::ceil(OY - 0.5f)), FMath::Max(int32(std::ceil(ViewMinY - 0.5f)), 0));
	const int32 Y1 = FMath::Min(int32(std::ceil(OY + Rect.SizeY - 0.5f)), FMath::Min(int32(std::ceil(ViewMaxY - 0.5f)), TE.Y));
	if (X0 >= X1 || Y0 >= Y1) return;

	const EPixelFormat SF = Tex->GetFormat(), DF = PassTarget->GetFormat();
	const int32 SB = GetPixelFormatBytes(SF), DB = GetPixelFormatBytes(DF);
	if (SB == 0 || DB == 0) return;
	const FIntPoint SE = Tex->GetSizeXY();
	const int32 Count = X1 - X0;
	auto UAt = [&](int32 PX) { return Rect.U + ((float(PX) + 0.5f - OX) / Rect.SizeX) * Rect.SizeU; };
	auto VAt = [&](int32 PY) { return Rect.V + ((float(PY) + 0.5f - OY) / Rect.SizeY) * Rect.SizeV; };
	uint8* Target = PassTarget->GetData();
	const uint8* Source = Tex->GetData();

	if (Filter != SF_Point)
	{
		for (int32 PY = Y0; PY < Y1; ++PY)
		{
			uint8* Row = Target + (int64(PY) * TE.X) * DB;
			const float V = VAt(PY);
			for (int32 PX = X0; PX < X1; ++PX) WriteTexel(DF, Shader->Shade(SampleBilinear(*Tex, UAt(PX), V)), Row + int64(PX) * DB);
		}
		return;
	}

	TArray<int32> XMap;
	XMap.SetNumUninitialized(Count);
	bool bContiguous = true;
	for (int32 I = 0; I < Count; ++I)
	{
		XMap[I] = PointTexel(UAt(X0 + I), SE.X);
		bContiguous = bContiguous && (I == 0 || XMap[I] == XMap[I - 1] + 1);
	}
	const FRHIPixelShader::EKind Kind = Shader->Kind;
	const bool bPlainCopy = Kind == FRHIPixelShader::EKind::Copy && SF == DF;
	const bool bHalfToBGRA = SF == PF_FloatRGBA && DF == PF_B8G8R8A8 && Kind != FRHIPixelShader::EKind::Custom;
	const FHalfTables* Tables = bHalfToBGRA ? &HalfTables() : nullptr;
	const uint8* ColourTable = bHalfToBGRA ? (Kind == FRHIPixelShader::EKind::LinearToSRGB ? Tables->ToSRGB : Tables->ToUnorm) : nullptr;

	for (int32 PY = Y0; PY < Y1; ++PY)
	{
		const int32 TY = PointTexel(VAt(PY), SE.Y);
		const uint8* SrcRow = Source + int64(TY) * SE.X * SB;
		uint8* DstRow = Target + (int64(PY) * TE.X + X0) * DB;
		if (bPlainCopy)
		{
			if (bContiguous)
			{
				std::memcpy(DstRow, SrcRow + int64(XMap[0]) * SB, size_t(Count) * SB);
			}
			else if (SB == 4)
			{
				const uint32* S = reinterpret_cast<const uint32*>(SrcRow);
				uint32* D = reinterpret_cast<uint32*>(DstRow);
				for (int32 I = 0; I < Count; ++I) D[I] = S[XMap[I]];
			}
			else
			{
				for (int32 I = 0; I < Count; ++I) std::memcpy(DstRow + I * DB, SrcRow + int64(XMap[I]) * SB, SB);
			}
		}
		else if (bHalfToBGRA)
		{
			const uint16* S = reinterpret_cast<const uint16*>(SrcRow);
			if (bContiguous)
			{
				const uint16* T = S + int64(XMap[0]) * 4;
				uint8* D = DstRow;
				for (int32 I = 0; I < Count; ++I, T += 4, D += 4)
				{
					const uint8 R = ColourTable[T[0]], G = ColourTable[T[1]], B = ColourTable[T[2]], A = Tables->ToUnorm[T[3]];
					const uint32 Packed = uint32(B) | (uint32(G) << 8) | (uint32(R) << 16) | (uint32(A) << 24);
					std::memcpy(D, &Packed, 4);
				}
				continue;
			}
			for (int32 I = 0; I < Count; ++I)
			{
				const uint16* T = S + int64(XMap[I]) * 4;
				uint8* D = DstRow + I * 4;
				D[0] = ColourTable[T[2]];
				D[1] = ColourTable[T[1]];
				D[2] = ColourTable[T[0]];
				D[3] = Tables->ToUnorm[T[3]];
			}
		}
		else
		{
			for (int32 I = 0; I < Count; ++I) WriteTexel(DF, Shader->Shade(ReadTexel(SF, SrcRow + int64(XMap[I]) * SB)), DstRow + I * DB);
		}
	}
}
