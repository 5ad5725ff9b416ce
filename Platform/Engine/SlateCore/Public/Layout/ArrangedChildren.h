// The children a widget arranged, as far as their visibility passes the list's filter.
#pragma once

#include "CoreMinimal.h"
#include "Layout/ArrangedWidget.h"
#include "Layout/Visibility.h"

class SLATECORE_API FArrangedChildren
{
public:
	explicit FArrangedChildren(EVisibility InVisibilityFilter) : VisibilityFilter(InVisibilityFilter) {}

	bool Accepts(EVisibility InVisibility) const { return EVisibility::DoesVisibilityPassFilter(InVisibility, VisibilityFilter); }
	// Adds the widget when its own visibility passes the filter.
	void AddWidget(const FArrangedWidget& InWidget);
	// Adds the widget when VisibilityOverride passes the filter.
	void AddWidget(EVisibility VisibilityOverride, const FArrangedWidget& InWidget);
	void Remove(int32 Index) { Array.RemoveAt(Index); }

	EVisibility GetFilter() const { return VisibilityFilter; }
	int32 Num() const { return Array.Num(); }
	const FArrangedWidget& operator[](int32 Index) const { return Array[Index]; }
	FArrangedWidget& operator[](int32 Index) { return Array[Index]; }
	const FArrangedWidget& Last() const { return Array.Last(); }
	auto begin() const { return Array.begin(); }
	auto end() const { return Array.end(); }

private:
	EVisibility VisibilityFilter;
	TArray<FArrangedWidget> Array;
};
