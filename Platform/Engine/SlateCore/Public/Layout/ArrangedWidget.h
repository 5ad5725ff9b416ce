// A widget with the geometry its parent arranged it at.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"

class SWidget;

class FArrangedWidget
{
public:
	FArrangedWidget(TSharedRef<SWidget> InWidget, const FGeometry& InGeometry) : Geometry(InGeometry), Widget(MoveTemp(InWidget)) {}
	const TSharedRef<SWidget>& GetWidgetPtr() const { return Widget; }

	FGeometry Geometry;
	TSharedRef<SWidget> Widget;
};
