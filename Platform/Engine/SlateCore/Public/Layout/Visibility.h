// EVisibility: whether a widget is drawn, takes part in hit tests, or takes up space.
#pragma once

#include "CoreMinimal.h"

struct SLATECORE_API EVisibility
{
	// Drawn, and hit-testable with its children.
	static const EVisibility Visible;
	// Neither drawn nor taking up space.
	static const EVisibility Collapsed;
	// Not drawn but taking up space.
	static const EVisibility Hidden;
	// Drawn, but neither it nor its children are hit-testable.
	static const EVisibility HitTestInvisible;
	// Drawn; its children are hit-testable, it is not.
	static const EVisibility SelfHitTestInvisible;
	// Every visibility (a filter that passes everything).
	static const EVisibility All;

	constexpr EVisibility() : Value(VIS_Visible) {}
	bool operator==(const EVisibility& Other) const { return Value == Other.Value; }
	bool operator!=(const EVisibility& Other) const { return Value != Other.Value; }
	bool IsVisible() const { return (Value & VISPRIVATE_Visible) != 0; }
	bool AreChildrenHitTestVisible() const { return (Value & VISPRIVATE_ChildrenHitTestVisible) != 0; }
	// True when InVisibility shares a flag with Filter: the Visible filter passes every drawn widget.
	static bool DoesVisibilityPassFilter(EVisibility InVisibility, EVisibility Filter) { return (InVisibility.Value & Filter.Value) != 0; }
	FString ToString() const;

private:
	enum Private : uint8
	{
		VISPRIVATE_Visible = 1 << 0,
		VISPRIVATE_SelfHitTestVisible = 1 << 1,
		VISPRIVATE_ChildrenHitTestVisible = 1 << 2,
		VISPRIVATE_Hidden = 1 << 3,
		VISPRIVATE_Collapsed = 1 << 4,
		VIS_Visible = VISPRIVATE_Visible | VISPRIVATE_SelfHitTestVisible | VISPRIVATE_ChildrenHitTestVisible,
		VIS_SelfHitTestInvisible = VISPRIVATE_Visible | VISPRIVATE_ChildrenHitTestVisible,
	};
	constexpr explicit EVisibility(uint8 InValue) : Value(InValue) {}
	uint8 Value;
};
