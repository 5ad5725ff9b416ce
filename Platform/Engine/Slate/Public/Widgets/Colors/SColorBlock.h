// SColorBlock: a rectangle of one colour (linear colour; alpha blends it over what is below).
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

class SLATE_API SColorBlock : public SWidget
{
public:
	explicit SColorBlock(const FLinearColor& InColor = FLinearColor(1, 1, 1, 1)) : Color(InColor) {}
	void SetColor(const FLinearColor& InColor) { Color = InColor; }
	FLinearColor GetColor() const { return Color; }
	void OnPaint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry) const override;

private:
	FLinearColor Color;
};
