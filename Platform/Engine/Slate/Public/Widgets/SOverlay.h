// SOverlay: children stacked over each other, each filling the overlay; later children are drawn on top.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

class SLATE_API SOverlay : public SWidget
{
public:
	void AddSlot(TSharedRef<SWidget> Widget) { Children.Add(Widget); }
	void ClearChildren() { Children.Empty(); }
	void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	TArray<TSharedRef<SWidget>> GetChildWidgets() const override { return Children; }

private:
	TArray<TSharedRef<SWidget>> Children;
};
