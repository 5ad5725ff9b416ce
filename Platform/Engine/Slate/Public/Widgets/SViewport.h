// SViewport: shows a viewport (the game's picture) over its whole geometry, with optional content drawn over it.
#pragma once

#include "CoreMinimal.h"
#include "Rendering/RenderingCommon.h"
#include "Widgets/SWidget.h"

class SLATE_API SViewport : public SWidget
{
public:
	void SetViewportInterface(TSharedRef<ISlateViewport> InViewportInterface) { ViewportInterface = InViewportInterface; }
	TWeakPtr<ISlateViewport> GetViewportInterface() const { return ViewportInterface; }
	// Widgets drawn over the viewport, filling it.
	void SetContent(TSharedRef<SWidget> InContent) { Content = InContent.ToSharedPtr(); }

	void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	TArray<TSharedRef<SWidget>> GetChildWidgets() const override;
	void OnPaint(FSlateWindowElementList& OutDrawElements, const FGeometry& AllottedGeometry) const override;
	void Tick(const FGeometry& AllottedGeometry, double InCurrentTime, float InDeltaTime) override;

private:
	TWeakPtr<ISlateViewport> ViewportInterface;
	TSharedPtr<SWidget> Content;
};
