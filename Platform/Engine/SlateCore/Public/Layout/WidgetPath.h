// FWidgetPath: a chain of arranged widgets from a window down to one of its descendants.
#pragma once

#include "CoreMinimal.h"
#include "Layout/ArrangedChildren.h"
#include "Misc/Optional.h"

class SWidget;
class SWindow;

// Matches one widget.
struct SLATECORE_API FWidgetMatcher
{
	explicit FWidgetMatcher(TSharedRef<const SWidget> InWidget) : WidgetToFind(MoveTemp(InWidget)) {}
	bool IsMatch(const TSharedRef<const SWidget>& InWidget) const { return &InWidget.Get() == &WidgetToFind.Get(); }
	TSharedRef<const SWidget> WidgetToFind;
};

class SLATECORE_API FWidgetPath
{
public:
	FWidgetPath();
	// The path that InWidgetPath holds, which starts with InTopLevelWindow.
	FWidgetPath(TSharedRef<SWindow> InTopLevelWindow, const FArrangedChildren& InWidgetPath);

	// Extends the path from its last widget down to the first widget that Matcher accepts, arranging children
	// through VisibilityFilter. False, with the path unchanged, when no such widget is reachable.
	bool ExtendPathTo(const FWidgetMatcher& Matcher, EVisibility VisibilityFilter = EVisibility::Visible);
	// The widget as the path arranged it; unset when it is not on the path.
	TOptional<FArrangedWidget> FindArrangedWidget(TSharedRef<const SWidget> WidgetToFind) const;
	bool ContainsWidget(const SWidget* WidgetToFind) const;
	bool IsValid() const { return Widgets.Num() > 0; }
	TSharedRef<SWindow> GetWindow() const;

	FArrangedChildren Widgets;
	TWeakPtr<SWindow> TopLevelWindow;
};
