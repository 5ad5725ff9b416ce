// Slate: what a window's back buffer holds after a frame, which windows are presented, and widget paths.
#include "Framework/Application/SlateApplication.h"
#include "Layout/WidgetPath.h"
#include "Rendering/SlateRenderer.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/SCanvas.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SWindow.h"

#include <cstring>
#include <gtest/gtest.h>

// Outside the unnamed namespace, where the test framework finds it beside FColor.
inline void PrintTo(const FColor& C, std::ostream* Os) { *Os << C.ToString().ToUtf8(); }

namespace
{

// Tests draw with Tick and then read Presents, Size and Pixels, which the callback fills from the
// latest presented back buffer. They read them straight after Tick, so the callback must have run
// by the time it returns.
class SlateTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FSlateApplication::Create();
		// The lambda captures this, so its handle is kept for TearDown to unbind it before the
		// fixture is destroyed.
		Handle = FSlateApplication::Get().GetRenderer()->OnBackBufferReadyToPresent().AddLambda([this](SWindow& Window, const FTextureRHIRef& BackBuffer) {
			++Presents;
			Size = BackBuffer->GetSizeXY();
			Pixels.SetNumUninitialized(Size.X * Size.Y);
			// A raw copy at 4 bytes a pixel: it relies on rows without padding and on FColor's
			// channel order.
			std::memcpy(Pixels.GetData(), BackBuffer->GetData(), Pixels.Num() * 4);
		});
	}
	void TearDown() override
	{
		// Unbind before Shutdown, because the renderer is reached through the application.
		FSlateApplication::Get().GetRenderer()->OnBackBufferReadyToPresent().Remove(Handle);
		FSlateApplication::Shutdown();
	}
	// Row by row from the top left: in a 40-wide buffer, At(19, 10) reads element 10 * 40 + 19 =
	// 419. Pixels is empty until the first present.
	FColor At(int32 X, int32 Y) const { return Pixels[Y * Size.X + X]; }

	FDelegateHandle Handle;
	int32 Presents = 0;
	FIntPoint Size;
	TArray<FColor> Pixels;
};

TEST_F(SlateTest, WidgetsAreDrawnInOrderAtTheWindowsScale)
{
	// 40 x 20 pixels at 200 %: 20 x 10 Slate units.
	TSharedRef<SWindow> Window = FSlateApplication::Get().AddWindow(MakeShared<SWindow>(FVector2D(40, 20), 2.f));
	TSharedRef<SCanvas> Canvas = MakeShared<SCanvas>();
	Canvas->AddSlot(MakeShared<SColorBlock>(FLinearColor(1, 0, 0, 1)), FVector2D(0, 0), FVector2D(10, 10));
	// Half-transparent white over the red block's right half.
	Canvas->AddSlot(MakeShared<SColorBlock>(FLinearColor(1, 1, 1, 0.5f)), FVector2D(5, 0), FVector2D(5, 5));
	// A 2 x 1 picture (green, blue) stretched over the right half.
	Canvas->AddSlot(MakeShared<SImage>(FSlateBrush(FIntPoint(2, 1), {FColor(0, 255, 0, 255), FColor(0, 0, 255, 255)})), FVector2D(10, 0), FVector2D(10, 10));
	Window->SetContent(Canvas);
	FSlateApplication::Get().Tick(0.f);

	// Fatal assertions, since At below would index an empty or differently sized array.
	ASSERT_EQ(Presents, 1);
	ASSERT_EQ(Size, FIntPoint(40, 20));
	// At scale 2 the red block covers pixels 0 to 19 on both axes, so this is its bottom row.
	EXPECT_EQ(At(0, 19), FColor(255, 0, 0, 255));
	EXPECT_EQ(At(9, 0), FColor(255, 0, 0, 255));
	// The white block covers x 10 to 19, y 0 to 9. Green and blue become 0.5 * 1 + 0.5 * 0 = 0.5,
	// stored as 128; an sRGB curve would give about 188.
	EXPECT_EQ(At(10, 0), FColor(255, 128, 128, 255));
	EXPECT_EQ(At(19, 9), FColor(255, 128, 128, 255));
	EXPECT_EQ(At(19, 10), FColor(255, 0, 0, 255));
	EXPECT_EQ(At(20, 5), FColor(0, 255, 0, 255));
	// Each texel is stretched to 10 pixels, so green ends at x = 29 and blue starts at x = 30,
	// with no filtering across the edge.
	EXPECT_EQ(At(29, 19), FColor(0, 255, 0, 255));
	EXPECT_EQ(At(30, 0), FColor(0, 0, 255, 255));

	// A minimised window is not drawn or presented.
	Window->Minimize();
	FSlateApplication::Get().Tick(0.f);
	EXPECT_EQ(Presents, 1);
}

TEST_F(SlateTest, PathsPassOnlyThroughWidgetsTheFilterAccepts)
{
	struct FCase
	{
		EVisibility Middle;
		bool bReached;
	};
	for (const FCase& Case : {FCase{EVisibility::Visible, true}, FCase{EVisibility::HitTestInvisible, true},
			 FCase{EVisibility::SelfHitTestInvisible, true}, FCase{EVisibility::Hidden, false}, FCase{EVisibility::Collapsed, false}})
	{
		TSharedRef<SWindow> Window = FSlateApplication::Get().AddWindow(MakeShared<SWindow>(FVector2D(100, 50)));
		TSharedRef<SOverlay> Overlay = MakeShared<SOverlay>();
		TSharedRef<SCanvas> Middle = MakeShared<SCanvas>();
		TSharedRef<SColorBlock> Target = MakeShared<SColorBlock>();
		Middle->AddSlot(Target, FVector2D(10, 5), FVector2D(20, 10));
		Middle->SetVisibility(Case.Middle);
		Overlay->AddSlot(Middle);
		Window->SetContent(Overlay);
		// The window holds the widget whatever its visibility.
		EXPECT_EQ(FSlateApplication::Get().FindWidgetWindow(Target), Window.ToSharedPtr());

		// The path starts with the window alone, and this list's Visible filter decides which
		// widgets may extend it: Hidden and Collapsed lack the visible flag, so Middle blocks the
		// way to Target.
		FArrangedChildren JustWindow(EVisibility::Visible);
		JustWindow.AddWidget(FArrangedWidget(Window, Window->GetWindowGeometryInWindow()));
		FWidgetPath Path(Window, JustWindow);
		EXPECT_EQ(Path.ExtendPathTo(FWidgetMatcher(Target)), Case.bReached) << Case.Middle.ToString().ToUtf8();
		const TOptional<FArrangedWidget> Found = Path.FindArrangedWidget(Target);
		EXPECT_EQ(Found.IsSet(), Case.bReached);
		// The slot's offset unchanged: the overlay fills the window and the scale is 1.
		if (Found) { EXPECT_EQ(Found->Geometry.GetAbsolutePosition(), FVector2D(10, 5)); }
		FSlateApplication::Get().RequestDestroyWindow(Window);
	}
	EXPECT_EQ(FSlateApplication::Get().FindWidgetWindow(MakeShared<SColorBlock>()), nullptr);
}
} // namespace
