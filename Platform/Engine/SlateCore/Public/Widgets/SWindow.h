// SWindow: a top-level window. Its client area has a size in physical pixels and a DPI scale; its content is
// laid out in Slate units (physical pixels divided by the scale). The windows here are off screen: Slate draws
// each into a back buffer of the client area's size, which it hands over just before presenting.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericWindow.h"
#include "Widgets/SWidget.h"

class SLATECORE_API SWindow : public SWidget
{
public:
	SWindow();
	explicit SWindow(const FVector2D& InClientSize, float InDPIScale = 1.f, const FString& InTitle = FString());

	// Null until the window has been shown on the platform.
	TSharedPtr<FGenericWindow> GetNativeWindow() const { return NativeWindow; }
	void SetNativeWindow(TSharedPtr<FGenericWindow> InNativeWindow) { NativeWindow = MoveTemp(InNativeWindow); }

	const FString& GetTitle() const { return Title; }
	void SetContent(TSharedRef<SWidget> InContent) { Content = InContent.ToSharedPtr(); }
	TSharedPtr<SWidget> GetContent() const { return Content; }

	// The client area in physical pixels.
	FVector2D GetClientSizeInScreen() const { return ClientSize; }
	void Resize(const FVector2D& NewClientSize) { ClientSize = NewClientSize; }
	// Physical pixels per Slate unit (1.5 at 150 % display scaling).
	float GetDPIScaleFactor() const { return DPIScale; }
	void SetDPIScaleFactor(float InDPIScale) { DPIScale = InDPIScale; }
	// The client area in the window's own space: the size in Slate units, the DPI scale in the transforms.
	FGeometry GetWindowGeometryInWindow() const;

	// A minimised window is neither drawn nor presented.
	void Minimize() { bMinimized = true; }
	void Restore() { bMinimized = false; }
	bool IsWindowMinimized() const { return bMinimized; }

	void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	TArray<TSharedRef<SWidget>> GetChildWidgets() const override;

private:
	TSharedPtr<FGenericWindow> NativeWindow;
	TSharedPtr<SWidget> Content;
	FString Title;
	FVector2D ClientSize = FVector2D(1280, 720);
	float DPIScale = 1.f;
	bool bMinimized = false;
};
