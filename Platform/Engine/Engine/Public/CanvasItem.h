// Canvas items: things drawn on an FCanvas in the canvas's pixel coordinates.
#pragma once

#include "CoreMinimal.h"

class FCanvas;

class ENGINE_API FCanvasItem
{
public:
	explicit FCanvasItem(const FVector2D& InPosition) : Position(InPosition) {}
	virtual ~FCanvasItem() = default;
	virtual void Draw(FCanvas* InCanvas) = 0;
	void SetColor(const FLinearColor& InColor) { SetColor_Internal(InColor); }

	FVector2D Position;
	FLinearColor Color = FLinearColor::White();

protected:
	virtual void SetColor_Internal(const FLinearColor& InColor) { Color = InColor; }
};

// A line from Origin to EndPos (depth ignored), LineThickness pixels wide (0 draws one pixel wide).
class ENGINE_API FCanvasLineItem : public FCanvasItem
{
public:
	FCanvasLineItem() : FCanvasItem(FVector2D(0, 0)) {}
	FCanvasLineItem(const FVector2D& InPosition, const FVector2D& InEndPos)
		: FCanvasItem(InPosition), Origin(InPosition.X, InPosition.Y, 0), EndPos(InEndPos.X, InEndPos.Y, 0) {}
	FCanvasLineItem(const FVector& InPosition, const FVector& InEndPos)
		: FCanvasItem(FVector2D(InPosition.X, InPosition.Y)), Origin(InPosition), EndPos(InEndPos) {}

	void Draw(FCanvas* InCanvas) override;

	FVector Origin;
	FVector EndPos;
	float LineThickness = 0.0f;
};
