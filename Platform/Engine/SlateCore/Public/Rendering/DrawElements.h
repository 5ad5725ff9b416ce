// What a window draws in one frame: its elements in painting order, each over a rectangle of the window's
// physical pixels.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Rendering/RenderingCommon.h"
#include "Styling/SlateBrush.h"

class SWindow;
class FSlateWindowElementList;

struct SLATECORE_API FSlateDrawElement
{
	enum class EElementType : uint8 { Box, Image, Viewport };

	// A rectangle of one colour, blended by its alpha.
	static void MakeBox(FSlateWindowElementList& ElementList, const FGeometry& PaintGeometry, const FLinearColor& Color);
	// The brush's picture stretched over the geometry.
	static void MakeImage(FSlateWindowElementList& ElementList, const FGeometry& PaintGeometry, const FSlateBrush& Brush);
	// The viewport's texture stretched over the geometry, replacing what is below.
	static void MakeViewport(FSlateWindowElementList& ElementList, const FGeometry& PaintGeometry, const TSharedPtr<ISlateViewport>& Viewport);

	EElementType Type = EElementType::Box;
	// Corners in physical pixels of the window.
	FVector2f TopLeft;
	FVector2f Size;
	FLinearColor Color = FLinearColor(1, 1, 1, 1);
	FSlateBrush Brush;
	TSharedPtr<ISlateViewport> Viewport;
};

class SLATECORE_API FSlateWindowElementList
{
public:
	explicit FSlateWindowElementList(const TSharedRef<SWindow>& InPaintWindow) : PaintWindow(InPaintWindow.ToSharedPtr()) {}
	TSharedPtr<SWindow> GetPaintWindow() const { return PaintWindow; }
	void Add(FSlateDrawElement&& Element) { Elements.Add(MoveTemp(Element)); }
	const TArray<FSlateDrawElement>& GetDrawElements() const { return Elements; }

private:
	TSharedPtr<SWindow> PaintWindow;
	TArray<FSlateDrawElement> Elements;
};
