// SCanvas: children placed at explicit positions and sizes, in Slate units from the canvas's top-left corner;
// later children are drawn on top.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

class SLATE_API SCanvas : public SWidget
{
public:
	struct FSlot
	{
		TSharedRef<SWidget> Widget;
		FVector2D Position;
		FVector2D Size;
	};

	// The slot's index.
	int32 AddSlot(TSharedRef<SWidget> Widget, const FVector2D& Position, const FVector2D& Size);
	FSlot& GetSlot(int32 Index) { return Slots[Index]; }

	void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	TArray<TSharedRef<SWidget>> GetChildWidgets() const override;

private:
	TArray<FSlot> Slots;
};
