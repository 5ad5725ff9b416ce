/*
 * Draws window element lists in software, writing pixels straight into back-buffer memory.
 * DrawWindows runs on the caller's thread and packs each list into a frame that a render command
 * then owns; that command clears the buffer, turns each element into a clipped pixel span and
 * draws it by type. BackBuffers is touched only inside render commands, so their queue order takes
 * the place of a lock.
 */
#include "SlateRHIRenderer.h"
#include "DynamicRHI.h"
#include "RenderingThread.h"
#include "Widgets/SWindow.h"

#include <cstring>

namespace
{
// Where a format keeps red and blue in its four bytes; false for formats that are not 8-bit RGBA.
bool ByteOrder(EPixelFormat Format, int32& OutRed, int32& OutBlue)
{
	if (Format == PF_B8G8R8A8) { OutRed = 2; OutBlue = 0; return true; }
	if (Format == PF_R8G8B8A8) { OutRed = 0; OutBlue = 2; return true; }
	return false;
}

// The pixels an element covers, clipped to the target: [X0, X1) x [Y0, Y1).
struct FPixelSpan
{
	int32 X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
	// Where the element's unclipped rectangle starts and how wide it is, for sampling.
	int32 FullX0 = 0, FullY0 = 0, FullWidth = 0, FullHeight = 0;
	bool IsEmpty() const { return X1 <= X0 || Y1 <= Y0; }
};

FPixelSpan SpanOf(const FSlateDrawElement& Element, FIntPoint TargetSize)
{
	FPixelSpan Span;
	Span.FullX0 = FMath::RoundToInt(float(Element.TopLeft.X));
	Span.FullY0 = FMath::RoundToInt(float(Element.TopLeft.Y));
	// Both edges are rounded, rather than the size, so elements that share an edge leave no gap or
	// overlap. With X 10.4 and width 5.2 the span runs from 10 to 16 (15.6 rounded), and a
	// neighbour starting at 15.6 also starts at 16.
	Span.FullWidth = FMath::RoundToInt(float(Element.TopLeft.X + Element.Size.X)) - Span.FullX0;
	Span.FullHeight = FMath::RoundToInt(float(Element.TopLeft.Y + Element.Size.Y)) - Span.FullY0;
	// An element wholly outside collapses to an empty span: columns 810 to 850 on a target 800
	// wide both clamp to 800.
	Span.X0 = FMath::Clamp(Span.FullX0, 0, TargetSize.X);
	Span.Y0 = FMath::Clamp(Span.FullY0, 0, TargetSize.Y);
	Span.X1 = FMath::Clamp(Span.FullX0 + Span.FullWidth, 0, TargetSize.X);
	Span.Y1 = FMath::Clamp(Span.FullY0 + Span.FullHeight, 0, TargetSize.Y);
	return Span;
}

// The source texel (point sampling) for each target column or row of the span.
TArray<int32> SampleMap(int32 From, int32 To, int32 FullStart, int32 FullLength, int32 SourceLength)
{
	TArray<int32> Map;
	Map.Reserve(To - From);
	for (int32 At = From; At < To; ++At)
	{
		// Samples at the pixel's centre, in 64-bit integers. Four columns over two texels give
		// 2/8, 6/8, 10/8 and 14/8, so texels 0, 0, 1, 1. Counting from the unclipped start keeps
		// the picture in place when its left or top is cut off.
		const int32 Texel = int32((int64(At - FullStart) * 2 + 1) * SourceLength / (int64(FullLength) * 2));
		Map.Add(FMath::Clamp(Texel, 0, SourceLength - 1));
	}
	return Map;
}

// Writes four-byte texels; green is byte 1 and alpha byte 3 in both supported orders, so only red
// and blue need offsets. Coordinates aren't checked, so callers must stay within a clipped span.
struct FBackBufferWriter
{
	FRHITexture& Target;
	int32 Red, Blue;
	uint8* Texel(int32 X, int32 Y) const { return Target.GetData() + (int64(Y) * Target.GetSizeXY().X + X) * 4; }
	// Source-over blending of an sRGB colour.
	void Blend(int32 X, int32 Y, const FColor& C) const
	{
		uint8* T = Texel(X, Y);
		// A shortcut only: with A at 255 the formulas below give the same bytes.
		if (C.A == 255)
		{
			T[Red] = C.R; T[1] = C.G; T[Blue] = C.B; T[3] = 255;
			return;
		}
		const int32 A = C.A;
		// Adding 127 rounds to nearest. Source 200 over 100 at alpha 128 is (25600 + 12700 + 127)
		// / 255 = 150.
		auto Mix = [A](uint8 Src, uint8 Dst) { return uint8((Src * A + Dst * (255 - A) + 127) / 255); };
		T[Red] = Mix(C.R, T[Red]);
		T[1] = Mix(C.G, T[1]);
		T[Blue] = Mix(C.B, T[Blue]);
		T[3] = uint8(FMath::Min(255, A + T[3] * (255 - A) / 255));
	}
};

void DrawBox(const FBackBufferWriter& Writer, const FPixelSpan& Span, const FLinearColor& Color)
{
	const FColor C = Color.ToFColorSRGB();
	for (int32 Y = Span.Y0; Y < Span.Y1; ++Y)
	{
		for (int32 X = Span.X0; X < Span.X1; ++X) Writer.Blend(X, Y, C);
	}
}

void DrawImage(const FBackBufferWriter& Writer, const FPixelSpan& Span, const FSlateBrush& Brush)
{
	// Truncated to whole texels, so a brush 0.5 wide counts as 0 and draws nothing.
	const int32 W = int32(Brush.ImageSize.X), H = int32(Brush.ImageSize.Y);
	if (W <= 0 || H <= 0 || Brush.Pixels->Num() < W * H) return;
	const TArray<int32> Columns = SampleMap(Span.X0, Span.X1, Span.FullX0, Span.FullWidth, W);
	const TArray<int32> Rows = SampleMap(Span.Y0, Span.Y1, Span.FullY0, Span.FullHeight, H);
	// The tint scales the stored bytes: 255 keeps a channel, and 128 turns 200 into 100.
	const FColor Tint = Brush.TintColor.ToFColor(false);
	for (int32 Y = Span.Y0; Y < Span.Y1; ++Y)
	{
		const FColor* Row = Brush.Pixels->GetData() + int64(Rows[Y - Span.Y0]) * W;
		for (int32 X = Span.X0; X < Span.X1; ++X)
		{
			FColor C = Row[Columns[X - Span.X0]];
			C.R = uint8(C.R * Tint.R / 255); C.G = uint8(C.G * Tint.G / 255); C.B = uint8(C.B * Tint.B / 255); C.A = uint8(C.A * Tint.A / 255);
			Writer.Blend(X, Y, C);
		}
	}
}

// The viewport's picture replaces what is below it (it is opaque), point-sampled onto the span.
void DrawViewport(const FBackBufferWriter& Writer, const FPixelSpan& Span, const FRHITexture& Source)
{
	const FIntPoint SourceSize = Source.GetSizeXY();
	if (SourceSize.X <= 0 || SourceSize.Y <= 0) return;
	int32 SourceRed = 0, SourceBlue = 0;
	const bool bSourceIs8Bit = ByteOrder(Source.GetFormat(), SourceRed, SourceBlue);
	// Only two byte orders exist, so equal red offsets mean equal blue offsets too.
	const bool bSameOrder = bSourceIs8Bit && SourceRed == Writer.Red;
	const TArray<int32> Columns = SampleMap(Span.X0, Span.X1, Span.FullX0, Span.FullWidth, SourceSize.X);
	const TArray<int32> Rows = SampleMap(Span.Y0, Span.Y1, Span.FullY0, Span.FullHeight, SourceSize.Y);
	// At equal size the column map is a run of consecutive texels, so a row can be copied as one
	// block from Columns[0]. That entry allows for clipping: a picture starting at -3 has
	// Columns[0] = 3.
	const bool bUnscaled = Span.FullWidth == SourceSize.X && Span.FullHeight == SourceSize.Y;
	const int32 TexelBytes = GetPixelFormatBytes(Source.GetFormat());
	for (int32 Y = Span.Y0; Y < Span.Y1; ++Y)
	{
		const uint8* SourceRow = Source.GetData() + int64(Rows[Y - Span.Y0]) * Source.GetRowBytes();
		uint8* TargetRow = Writer.Texel(Span.X0, Y);
		if (bUnscaled && bSameOrder)
		{
			std::memcpy(TargetRow, SourceRow + int64(Columns[0]) * 4, size_t(Span.X1 - Span.X0) * 4);
			continue;
		}
		for (int32 X = Span.X0; X < Span.X1; ++X)
		{
			const uint8* S = SourceRow + int64(Columns[X - Span.X0]) * TexelBytes;
			uint8* T = TargetRow + int64(X - Span.X0) * 4;
			if (bSourceIs8Bit)
			{
				T[Writer.Red] = S[SourceRed]; T[1] = S[1]; T[Writer.Blue] = S[SourceBlue]; T[3] = 255;
			}
			else
			{
				// Other formats already hold display colour; they are only quantised.
				const FColor C = ReadTexel(Source.GetFormat(), S).ToFColor(false);
				T[Writer.Red] = C.R; T[1] = C.G; T[Writer.Blue] = C.B; T[3] = 255;
			}
		}
	}
}
} // namespace

void FSlateRHIRenderer::DrawWindows(TArray<FSlateWindowElementList>& WindowElementLists)
{
	TArray<FWindowFrame> Frames;
	for (FSlateWindowElementList& List : WindowElementLists)
	{
		FWindowFrame Frame;
		Frame.Window = List.GetPaintWindow();
		if (!Frame.Window) continue;
		const FVector2D ClientSize = Frame.Window->GetClientSizeInScreen();
		Frame.Size = FIntPoint(int32(ClientSize.X), int32(ClientSize.Y));
		Frame.Elements = List.GetDrawElements();
		Frames.Add(MoveTemp(Frame));
	}
	if (Frames.Num() == 0) return;
	// The frames hold shared references, which keep each window alive until it is drawn. The
	// renderer is captured as a bare pointer and must outlive the command;
	// FSlateApplication::Shutdown flushes for that reason.
	ENQUEUE_RENDER_COMMAND(SlateDrawWindowsCommand)([this, Frames = MoveTemp(Frames)](FRHICommandListImmediate&) mutable {
		for (FWindowFrame& Frame : Frames) DrawWindow_RenderThread(Frame);
		// The windows' last references may be these; they go here rather than in a later command.
		Frames.Empty();
	});
}

void FSlateRHIRenderer::OnWindowDestroyed(const TSharedRef<SWindow>& InWindow)
{
	// Used only as a map key and not dereferenced, so the window may be gone when the command
	// runs. Draws queued earlier run first and can't bring the entry back after its removal.
	const SWindow* Key = &InWindow.Get();
	ENQUEUE_RENDER_COMMAND(SlateReleaseBackBuffer)([this, Key](FRHICommandListImmediate&) { BackBuffers.Remove(Key); });
}

void FSlateRHIRenderer::DrawWindow_RenderThread(FWindowFrame& Frame)
{
	if (Frame.Size.X <= 0 || Frame.Size.Y <= 0) return;
	const EPixelFormat Format = GetBackBufferPixelFormat();
	// A reference into the map, null on a window's first draw; adding or removing entries while it
	// is in use could invalidate it.
	FTextureRHIRef& BackBuffer = BackBuffers.FindOrAdd(Frame.Window.Get());
	if (!BackBuffer || BackBuffer->GetSizeXY() != Frame.Size || BackBuffer->GetFormat() != Format)
	{
		BackBuffer = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("BackBuffer"), Frame.Size, Format)
			.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource)
			.SetInitialState(ERHIAccess::Present));
	}
	int32 Red = 0, Blue = 0;
	ByteOrder(Format, Red, Blue);
	const FBackBufferWriter Writer{*BackBuffer, Red, Blue};
	const FColor Black = FColor::Black();
	const int32 RowBytes = BackBuffer->GetRowBytes();
	// Fills the first row texel by texel, then copies it to the rest. Black has equal red and
	// blue, so its bytes suit either order.
	for (int32 X = 0; X < Frame.Size.X; ++X) std::memcpy(BackBuffer->GetData() + int64(X) * 4, &Black, 4);
	for (int32 Y = 1; Y < Frame.Size.Y; ++Y) std::memcpy(BackBuffer->GetData() + int64(Y) * RowBytes, BackBuffer->GetData(), RowBytes);

	for (const FSlateDrawElement& Element : Frame.Elements)
	{
		const FPixelSpan Span = SpanOf(Element, Frame.Size);
		// The drawing functions rely on this: a span that isn't empty has a positive full size to
		// divide by and at least one mapped column.
		if (Span.IsEmpty()) continue;
		switch (Element.Type)
		{
		case FSlateDrawElement::EElementType::Box: DrawBox(Writer, Span, Element.Color); break;
		case FSlateDrawElement::EElementType::Image: DrawImage(Writer, Span, Element.Brush); break;
		case FSlateDrawElement::EElementType::Viewport:
			// Asked for at draw time, on the render thread. With no texture, whatever was drawn
			// below stays.
			if (FTextureRHIRef Texture = Element.Viewport->GetViewportRenderTargetTexture()) DrawViewport(Writer, Span, *Texture);
			break;
		}
	}
	// Set before the broadcast, so handlers receive the buffer already marked for presenting.
	BackBuffer->SetTrackedAccess(ERHIAccess::Present);
	OnBackBufferReadyToPresent().Broadcast(*Frame.Window, BackBuffer);
}
