/*
 * Carries a window's widget tree from layout to drawing. A parent derives child geometries with
 * MakeChild and offers the children to an FArrangedChildren list, which keeps those its visibility
 * filter accepts. Two walks build on this: Paint ticks, draws and descends, appending elements in
 * painting order, while ExtendPathTo searches depth first for one widget. Both go through
 * ArrangeChildren, so a child the filter rejects hides its whole subtree from them.
 */
#include "Application/SlateApplicationBase.h"
#include "Layout/ArrangedChildren.h"
#include "Layout/Geometry.h"
#include "Layout/Visibility.h"
#include "Layout/WidgetPath.h"
#include "Rendering/DrawElements.h"
#include "Widgets/SWidget.h"
#include "Widgets/SWindow.h"

// ---- visibility ---------------------------------------------------------------------------------------------

const EVisibility EVisibility::Visible(EVisibility::VIS_Visible);
const EVisibility EVisibility::Collapsed(EVisibility::VISPRIVATE_Collapsed);
const EVisibility EVisibility::Hidden(EVisibility::VISPRIVATE_Hidden);
// Carries the drawn flag alone, so it still passes the Visible filter.
const EVisibility EVisibility::HitTestInvisible(EVisibility::VISPRIVATE_Visible);
const EVisibility EVisibility::SelfHitTestInvisible(EVisibility::VIS_SelfHitTestInvisible);
const EVisibility EVisibility::All(0xff);

FString EVisibility::ToString() const
{
	if (*this == Visible) return TEXT("Visible");
	if (*this == Collapsed) return TEXT("Collapsed");
	if (*this == Hidden) return TEXT("Hidden");
	if (*this == HitTestInvisible) return TEXT("HitTestInvisible");
	if (*this == SelfHitTestInvisible) return TEXT("SelfHitTestInvisible");
	return TEXT("All");
}

// ---- geometry -----------------------------------------------------------------------------------------------

FSlateLayoutTransform FSlateLayoutTransform::Concatenate(const FSlateLayoutTransform& Outer) const
{
	// This offset lies in Outer's space, so Outer scales it too: offset (5, 0) under scale 2 and
	// no outer offset lands at (10, 0).
	const FVector2f Translated = Outer.TransformPoint(GetTranslation());
	return FSlateLayoutTransform(Scale * Outer.Scale, Translated);
}

FGeometry FGeometry::MakeRoot(const FVector2f& LocalSize, const FSlateLayoutTransform& LayoutTransform)
{
	FGeometry Root;
	Root.LocalSize = LocalSize;
	Root.AccumulatedLayoutTransform = LayoutTransform;
	Root.AccumulatedRenderTransform = LayoutTransform;
	return Root;
}

FGeometry FGeometry::MakeChild(const FVector2f& ChildOffset, const FVector2f& ChildSize, float ChildScale) const
{
	const FSlateLayoutTransform Local(ChildScale, ChildOffset);
	FGeometry Child;
	// ChildSize is in the child's own units, so ChildScale affects its pixels: size 10 at child
	// scale 0.5 under scale 2 covers 10 pixels.
	Child.LocalSize = ChildSize;
	Child.AccumulatedLayoutTransform = Local.Concatenate(AccumulatedLayoutTransform);
	Child.AccumulatedRenderTransform = Local.Concatenate(AccumulatedRenderTransform);
	return Child;
}

// ---- arranged children and widget paths ---------------------------------------------------------------------

void FArrangedChildren::AddWidget(const FArrangedWidget& InWidget) { AddWidget(InWidget.Widget->GetVisibility(), InWidget); }

void FArrangedChildren::AddWidget(EVisibility VisibilityOverride, const FArrangedWidget& InWidget)
{
	if (Accepts(VisibilityOverride)) Array.Add(InWidget);
}

FWidgetPath::FWidgetPath() : Widgets(EVisibility::Visible) {}

FWidgetPath::FWidgetPath(TSharedRef<SWindow> InTopLevelWindow, const FArrangedChildren& InWidgetPath)
	: Widgets(InWidgetPath), TopLevelWindow(InTopLevelWindow.ToSharedPtr())
{
}

namespace
{
bool ExtendDown(FArrangedChildren& Path, const FWidgetMatcher& Matcher, EVisibility VisibilityFilter)
{
	// Copied, because adding to Path below can reallocate the array that Last() refers into.
	const FArrangedWidget Parent = Path.Last();
	FArrangedChildren Children(VisibilityFilter);
	Parent.Widget->ArrangeChildren(Parent.Geometry, Children);
	for (const FArrangedWidget& Child : Children)
	{
		// Child already passed VisibilityFilter; All keeps the path's own filter, which may
		// differ, from dropping it and leaving the wrong widget last.
		Path.AddWidget(EVisibility::All, Child);
		if (Matcher.IsMatch(Child.Widget) || ExtendDown(Path, Matcher, VisibilityFilter)) return true;
		// A failed descent has removed its own entries, so Child is last again and the path
		// returns to its state before this try.
		Path.Remove(Path.Num() - 1);
	}
	return false;
}
} // namespace

bool FWidgetPath::ExtendPathTo(const FWidgetMatcher& Matcher, EVisibility VisibilityFilter)
{
	// ExtendDown reads the last widget, which an empty path lacks.
	if (!IsValid()) return false;
	return ExtendDown(Widgets, Matcher, VisibilityFilter);
}

TOptional<FArrangedWidget> FWidgetPath::FindArrangedWidget(TSharedRef<const SWidget> WidgetToFind) const
{
	for (const FArrangedWidget& Arranged : Widgets)
	{
		if (&Arranged.Widget.Get() == &WidgetToFind.Get()) return Arranged;
	}
	return TOptional<FArrangedWidget>();
}

bool FWidgetPath::ContainsWidget(const SWidget* WidgetToFind) const
{
	for (const FArrangedWidget& Arranged : Widgets)
	{
		if (&Arranged.Widget.Get() == WidgetToFind) return true;
	}
	return false;
}

// Requires that the window is still alive, since a shared reference cannot be null.
TSharedRef<SWindow> FWidgetPath::GetWindow() const { return TopLevelWindow.Pin().ToSharedRef(); }

// ---- widgets and drawing ------------------------------------------------------------------------------------

void SWidget::Paint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry, double InCurrentTime, float InDeltaTime)
{
	// Ticking first lets a change made in Tick show in this frame's painting and in the
	// arrangement of the children.
	Tick(AllottedGeometry, InCurrentTime, InDeltaTime);
	OnPaint(OutDrawElements, AllottedGeometry);
	FArrangedChildren Children(EVisibility::Visible);
	ArrangeChildren(AllottedGeometry, Children);
	// A child's whole subtree is added before its next sibling, which puts later siblings on top.
	for (const FArrangedWidget& Child : Children) Child.Widget->Paint(OutDrawElements, Child.Geometry, InCurrentTime, InDeltaTime);
}

namespace
{
FSlateDrawElement MakeElement(FSlateDrawElement::EElementType Type, const FGeometry& PaintGeometry)
{
	FSlateDrawElement Element;
	Element.Type = Type;
	Element.TopLeft = PaintGeometry.GetAbsolutePosition();
	Element.Size = PaintGeometry.GetAbsoluteSize();
	return Element;
}
} // namespace

void FSlateDrawElement::MakeBox(FSlateWindowElementList& ElementList, const FGeometry& PaintGeometry, const FLinearColor& Color)
{
	FSlateDrawElement Element = MakeElement(EElementType::Box, PaintGeometry);
	Element.Color = Color;
	ElementList.Add(MoveTemp(Element));
}

void FSlateDrawElement::MakeImage(FSlateWindowElementList& ElementList, const FGeometry& PaintGeometry, const FSlateBrush& Brush)
{
	// A default brush has no texels and adds no element.
	if (!Brush.Pixels) return;
	FSlateDrawElement Element = MakeElement(EElementType::Image, PaintGeometry);
	// Shares the texels, so they outlive a change of the widget's brush until this element is
	// gone.
	Element.Brush = Brush;
	Element.Color = Brush.TintColor;
	ElementList.Add(MoveTemp(Element));
}

void FSlateDrawElement::MakeViewport(FSlateWindowElementList& ElementList, const FGeometry& PaintGeometry, const TSharedPtr<ISlateViewport>& Viewport)
{
	if (!Viewport) return;
	FSlateDrawElement Element = MakeElement(EElementType::Viewport, PaintGeometry);
	Element.Viewport = Viewport;
	ElementList.Add(MoveTemp(Element));
}

FSlateApplicationBase* FSlateApplicationBase::CurrentBaseApplication = nullptr;
