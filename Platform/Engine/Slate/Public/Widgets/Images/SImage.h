// SImage: a brush's picture stretched over the widget.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Widgets/SWidget.h"

class SLATE_API SImage : public SWidget
{
public:
	SImage() = default;
	explicit SImage(const FSlateBrush& InBrush) : Brush(InBrush) {}
	void SetImage(const FSlateBrush& InBrush) { Brush = InBrush; }
	void OnPaint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry) const override;

private:
	// A copy of the caller's brush that shares its texels; later changes to the caller's tint or
	// size need another SetImage to show.
	FSlateBrush Brush;
};
