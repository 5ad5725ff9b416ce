/*
 * Makes a window the root of its widget tree: client size and DPI scale become the root geometry,
 * which its one content widget fills.
 */
#include "Widgets/SWindow.h"

// The object's own address, so a handle may recur once its window is destroyed.
void* FGenericWindow::GetOSWindowHandle() const { return const_cast<FGenericWindow*>(this); }

SWindow::SWindow() : NativeWindow(MakeShared<FGenericWindow>()) {}

SWindow::SWindow(const FVector2D& InClientSize, float InDPIScale, const FString& InTitle)
	: NativeWindow(MakeShared<FGenericWindow>()), Title(InTitle), ClientSize(InClientSize), DPIScale(InDPIScale)
{
}

FGeometry SWindow::GetWindowGeometryInWindow() const
{
	// Zero or less counts as 1 so the divisions stay finite; 40 x 20 pixels at scale 2 give 20 x
	// 10 units.
	const float Scale = DPIScale > 0.f ? DPIScale : 1.f;
	return FGeometry::MakeRoot(FVector2f(float(ClientSize.X) / Scale, float(ClientSize.Y) / Scale), FSlateLayoutTransform(Scale));
}

void SWindow::ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	if (Content) ArrangedChildren.AddWidget(FArrangedWidget(Content.ToSharedRef(), AllottedGeometry.MakeChild(FVector2f(0, 0), AllottedGeometry.GetLocalSize())));
}

TArray<TSharedRef<SWidget>> SWindow::GetChildWidgets() const
{
	TArray<TSharedRef<SWidget>> Children;
	if (Content) Children.Add(Content.ToSharedRef());
	return Children;
}
