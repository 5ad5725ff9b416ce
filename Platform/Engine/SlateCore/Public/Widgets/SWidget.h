// SWidget: the base of every Slate widget. A widget arranges its children inside the geometry its parent gives
// it, adds what it draws itself to a window's element list and may tick once per Slate frame. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Layout/ArrangedChildren.h"
#include "Layout/Geometry.h"
#include "Layout/Visibility.h"

class FSlateWindowElementList;

class SLATECORE_API SWidget : public TSharedFromThis<SWidget>
{
public:
	virtual ~SWidget() = default;

	EVisibility GetVisibility() const { return Visibility; }
	void SetVisibility(EVisibility InVisibility) { Visibility = InVisibility; }

	// Adds the children whose visibility passes ArrangedChildren's filter, each with its geometry.
	virtual void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const {}
	// Every child, whatever its visibility.
	virtual TArray<TSharedRef<SWidget>> GetChildWidgets() const { return {}; }
	// What the widget draws itself (not its children), on top of what was drawn before it.
	virtual void OnPaint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry) const {}
	// Once per Slate frame while the widget is arranged in a drawn window.
	virtual void Tick(const FGeometry& AllottedGeometry, double InCurrentTime, float InDeltaTime) {}

	// Ticks and paints this widget and, after it, its visible children.
	void Paint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry, double InCurrentTime, float InDeltaTime);

private:
	EVisibility Visibility = EVisibility::Visible;
};
