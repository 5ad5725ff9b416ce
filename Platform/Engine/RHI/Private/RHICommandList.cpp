// The immediate command list of the CPU RHI: passes, state, transitions, copies and textured rectangles.
#include "RHI.h"
#include "RHIDrawWorkers.h"
#include "TexturedRectRasterizer.h"

#include <cmath>
#include <cstring>

namespace
{
// Writes one texel, grows it to a row, then copies that row over the rest, so the colour is
// converted only once. A texture of unknown format or without data is left alone.
void FillTexture(FRHITexture* Texture, const FLinearColor& Color)
{
	const int32 Bytes = GetPixelFormatBytes(Texture->GetFormat());
	if (Bytes == 0 || Texture->GetDataSize() == 0) return;
	uint8* Data = Texture->GetData();
	const int64 Size = Texture->GetDataSize();
	// Kept between one texel and the whole texture, so the division below never sees zero and the
	// first row stays inside the data.
	const int64 RowBytes = FMath::Clamp(Texture->GetRowBytes(), int64(Bytes), Size);
	WriteTexel(Texture->GetFormat(), Color, Data);
	// The first row filled by doubling copies, then copied into every other row: a clear costs about one pass over
	// the texture, shared out over the draw workers when the texture is as large as a copy worth splitting.
	for (int64 Filled = Bytes; Filled < RowBytes; Filled *= 2) std::memcpy(Data + Filled, Data, size_t(FMath::Min(Filled, RowBytes - Filled)));
	const int64 Rows = Size / RowBytes;
	// Row 0 is the source and is already full, so the ranges count the other rows and shift by
	// one: Begin 0 and End 3 write rows 1, 2 and 3.
	RHIDrawWorkers::ParallelRanges(int32(Rows - 1), RHIDrawWorkers::MinRowsPerShare(Size, RowBytes, int32(Rows)), [Data, RowBytes](int32 Begin, int32 End) {
		for (int64 Row = int64(Begin) + 1; Row <= End; ++Row) std::memcpy(Data + Row * RowBytes, Data, size_t(RowBytes));
	});
	if (const int64 Tail = Size - Rows * RowBytes) std::memcpy(Data + Rows * RowBytes, Data, size_t(Tail));
}
} // namespace

// Makes colour target 0 current, marks it as a render target, resets the viewport to its full size
// and clears it if the load action asks. The clear colour is the one in the texture's own
// description. A pass begun inside another is reported, then replaces it.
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

// The texture's tracked access stays RTV, so it needs a Transition before a later draw samples it.
// The pipeline and sampler stay bound for the next pass.
void FRHICommandList::EndRenderPass()
{
	PassTarget = nullptr;
	BoundTexture.SafeRelease();
}

void FRHICommandList::SetViewport(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ)
{
	ViewMinX = MinX; ViewMinY = MinY; ViewMaxX = MaxX; ViewMaxY = MaxY;
}

// Reads the current pass, so call it after BeginRenderPass; outside a pass it gives no targets and
// PF_Unknown.
void FRHICommandList::ApplyCachedRenderTargets(FGraphicsPipelineStateInitializer& Initializer) const
{
	Initializer.RenderTargetsEnabled = PassTarget ? 1 : 0;
	Initializer.RenderTargetFormats[0] = PassTarget ? PassTarget->GetFormat() : PF_Unknown;
}

void FRHICommandList::SetGraphicsPipelineState(const FGraphicsPipelineStateInitializer& Initializer) { Pipeline = Initializer; }

void FRHICommandList::SetPixelShaderTexture(uint32 Index, FRHITexture* Texture)
{
	// Rectangles read a single texture, so other slots are ignored.
	if (Index == 0) BoundTexture = Texture;
}

void FRHICommandList::SetPixelShaderSampler(uint32 Index, FRHISamplerState* Sampler)
{
	if (Index == 0) BoundSampler = Sampler;
}

void FRHICommandList::Transition(const FRHITransitionInfo& Info)
{
	// Nothing is moved or waited for; the new state is only recorded for the check in
	// DrawTexturedRect.
	if (Info.Texture) Info.Texture->SetTrackedAccess(Info.AccessAfter);
}

void FRHICommandList::Transition(std::initializer_list<FRHITransitionInfo> Infos)
{
	for (const FRHITransitionInfo& Info : Infos) Transition(Info);
}

// Works outside a pass, takes the caller's colour instead of the texture's clear value, and leaves
// the tracked access as it was.
void FRHICommandList::ClearRenderTarget(FRHITexture* Texture, const FLinearColor& Color)
{
	if (Texture) FillTexture(Texture, Color);
}

void FRHICommandList::CopyTexture(FRHITexture* Source, FRHITexture* Dest, FIntPoint Size, FIntPoint SrcPos, FIntPoint DstPos)
{
	if (!Source || !Dest) return;
	const FIntPoint SE = Source->GetSizeXY(), DE = Dest->GetSizeXY();
	// A size of zero or less means the source's full extent, and the result is cut to what both
	// textures have left. With a source 100 wide read from 20 and a target 64 wide written from
	// 10, the width is min(100, 80, 54) = 54.
	const int32 W = FMath::Min(Size.X > 0 ? Size.X : SE.X, FMath::Min(SE.X - SrcPos.X, DE.X - DstPos.X));
	const int32 H = FMath::Min(Size.Y > 0 ? Size.Y : SE.Y, FMath::Min(SE.Y - SrcPos.Y, DE.Y - DstPos.Y));
	const int32 SB = GetPixelFormatBytes(Source->GetFormat()), DB = GetPixelFormatBytes(Dest->GetFormat());
	for (int32 Y = 0; Y < H; ++Y)
	{
		const uint8* S = Source->GetData() + (int64(SrcPos.Y + Y) * SE.X + SrcPos.X) * SB;
		uint8* D = Dest->GetData() + (int64(DstPos.Y + Y) * DE.X + DstPos.X) * DB;
		if (Source->GetFormat() == Dest->GetFormat())
		{
			// Equal formats keep their exact bits; the other branch goes through FLinearColor,
			// where a byte target clamps values to 0..1.
			std::memcpy(D, S, size_t(W) * SB);
		}
		else
		{
			for (int32 X = 0; X < W; ++X) WriteTexel(Dest->GetFormat(), ReadTexel(Source->GetFormat(), S + X * SB), D + X * DB);
		}
	}
}

// Checks the state, records the draw, then clips the rectangle to the viewport and target and
// hands the remaining pixels to the rasteriser.
void FRHICommandList::DrawTexturedRect(const FRHITexturedRect& Rect)
{
	FRHIPixelShader* Shader = Pipeline.BoundShaderState.PixelShaderRHI;
	if (!PassTarget || !Shader)
	{
		FRHICPUDevice::AddValidationReport(TEXT("Draw without a render pass or a pixel shader"));
		return;
	}
	FRHITexture* Tex = BoundTexture.GetReference();
	// Without a sampler the draw uses point filtering.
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
	// Recorded before the remaining checks, so a draw that lacks a texture or covers no pixel
	// still shows up in the records.
	FRHICPUDevice::AddDrawRecord(MoveTemp(Record));

	if (!Tex)
	{
		FRHICPUDevice::AddValidationReport(FString::Printf(TEXT("Draw in pass '%s' without a texture"), *PassName));
		return;
	}
	// Reading the pass's own target, or a texture in RTV without any shader-read state, is
	// reported, but the draw goes on.
	if (Tex == PassTarget || (EnumHasAnyFlags(Tex->GetTrackedAccess(), ERHIAccess::RTV) && !EnumHasAnyFlags(Tex->GetTrackedAccess(), ERHIAccess::SRVMask)))
	{
		FRHICPUDevice::AddValidationReport(FString::Printf(TEXT("Texture '%s' sampled in a render-target state in pass '%s'"), *Tex->GetName(), *PassName));
	}
	if (Rect.SizeX <= 0 || Rect.SizeY <= 0) return;

	// Pixel P is covered when its centre P + 0.5 lies in [X, X + SizeX); the rectangle is viewport-relative.
	const FIntPoint TE = PassTarget->GetSizeXY();
	const float OX = ViewMinX + Rect.X, OY = ViewMinY + Rect.Y;
	// The first covered pixel is ceil(edge - 0.5), and the same formula on the far edge gives the
	// exclusive end. For OX 10.25 and SizeX 4 that is 10 and 14, so pixels 10 to 13. Rectangles
	// that share an edge thus never both cover a pixel.
	const int32 X0 = FMath::Max(int32(std::ceil(OX - 0.5f)), FMath::Max(int32(std::ceil(ViewMinX - 0.5f)), 0));
	const int32 X1 = FMath::Min(int32(std::ceil(OX + Rect.SizeX - 0.5f)), FMath::Min(int32(std::ceil(ViewMaxX - 0.5f)), TE.X));
	const int32 Y0 = FMath::Max(int32(std::ceil(OY - 0.5f)), FMath::Max(int32(std::ceil(ViewMinY - 0.5f)), 0));
	const int32 Y1 = FMath::Min(int32(std::ceil(OY + Rect.SizeY - 0.5f)), FMath::Min(int32(std::ceil(ViewMaxY - 0.5f)), TE.Y));
	if (X0 >= X1 || Y0 >= Y1) return;

	if (GetPixelFormatBytes(Tex->GetFormat()) == 0 || GetPixelFormatBytes(PassTarget->GetFormat()) == 0) return;
	// OX and OY are passed unclipped beside the clipped pixel range, so the rectangle's true
	// corner is still known when part of it is cut off.
	RasterizeTexturedRect(*Tex, *PassTarget, *Shader, Filter, Rect, OX, OY, X0, X1, Y0, Y1);
}
