/*
 * Supplies the layout and painting of the basic widgets. Containers turn their own geometry into
 * child geometries, while SViewport, SColorBlock and SImage each add a draw element for their
 * whole area. Painting only records; the pixels are written later by the renderer.
 */
#include "Rendering/DrawElements.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/SCanvas.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SViewport.h"

void SViewport::ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	if (Content) ArrangedChildren.AddWidget(FArrangedWidget(Content.ToSharedRef(), AllottedGeometry.MakeChild(FVector2f(0, 0), AllottedGeometry.GetLocalSize())));
}

TArray<TSharedRef<SWidget>> SViewport::GetChildWidgets() const
{
	TArray<TSharedRef<SWidget>> Children;
	// Tree searches such as FSlateApplication::FindWidgetWindow go through this list, so content
	// left out of it couldn't be traced to its window.
	if (Content) Children.Add(Content.ToSharedRef());
	return Children;
}

void SViewport::OnPaint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry) const
{
	FSlateDrawElement::MakeViewport(OutDrawElements, AllottedGeometry, ViewportInterface.Pin());
}

void SViewport::Tick(const FGeometry& AllottedGeometry, double InCurrentTime, float InDeltaTime)
{
	// The interface is held weakly. Pinning keeps it alive for the call, and once it is gone the
	// tick does nothing.
	if (TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin()) Viewport->Tick(AllottedGeometry, InCurrentTime, InDeltaTime);
}

void SOverlay::ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	for (const TSharedRef<SWidget>& Child : Children)
	{
		// Every child gets the full area, so children overlap completely; they are listed in the
		// order of Children.
		ArrangedChildren.AddWidget(FArrangedWidget(Child, AllottedGeometry.MakeChild(FVector2f(0, 0), AllottedGeometry.GetLocalSize())));
	}
}

int32 SCanvas::AddSlot(TSharedRef<SWidget> Widget, const FVector2D& Position, const FVector2D& Size)
{
	Slots.Add(FSlot{MoveTemp(Widget), Position, Size});
	// The new slot's index, so the first widget gets 0. Adding a widget twice makes two slots.
	return Slots.Num() - 1;
}

void SCanvas::ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	// Position and size are passed on as given, with no clamping to the canvas, so a slot may
	// reach beyond it.
	for (const FSlot& Slot : Slots) ArrangedChildren.AddWidget(FArrangedWidget(Slot.Widget, AllottedGeometry.MakeChild(Slot.Position, Slot.Size)));
}

TArray<TSharedRef<SWidget>> SCanvas::GetChildWidgets() const
{
	TArray<TSharedRef<SWidget>> Children;
	for (const FSlot& Slot : Slots) Children.Add(Slot.Widget);
	return Children;
}

void SColorBlock::OnPaint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry) const
{
	FSlateDrawElement::MakeBox(OutDrawElements, AllottedGeometry, Color);
}

void SImage::OnPaint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry) const
{
	FSlateDrawElement::MakeImage(OutDrawElements, AllottedGeometry, Brush);
}
