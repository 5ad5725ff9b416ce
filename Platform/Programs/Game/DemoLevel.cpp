/*
 * Paints scrolling colour bars and a bouncing box into a render target on each world tick, while a
 * tone plays alongside. The constructor creates the target, subscribes Paint to the tick and
 * starts the tone; the destructor undoes all three. Paint advances the clock and passes plain
 * integers by value to the row writer, so the row code reads no member of the level.
 */
#include "DemoLevel.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "RenderTargetWriter.h"
#include "ToneSource.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32 Width = 1280;
constexpr int32 Height = 720;
constexpr int32 BoxSize = 160;

const FLinearColor Bars[] = {
	FLinearColor(0.75f, 0.75f, 0.75f), FLinearColor(0.75f, 0.75f, 0.f), FLinearColor(0.f, 0.75f, 0.75f), FLinearColor(0.f, 0.75f, 0.f),
	FLinearColor(0.75f, 0.f, 0.75f), FLinearColor(0.75f, 0.f, 0.f), FLinearColor(0.f, 0.f, 0.75f), FLinearColor(0.05f, 0.05f, 0.05f),
};
} // namespace

FDemoLevel::FDemoLevel(UWorld* InWorld) : World(InWorld)
{
	RenderTarget = NewObject<UTextureRenderTarget2D>(World, UTextureRenderTarget2D::StaticClass(), FName(TEXT("DemoRenderTarget")));
	// Rooted because the level holds it by a raw pointer that garbage collection does not see.
	RenderTarget->AddToRoot();
	RenderTarget->InitCustomFormat(Width, Height, PF_FloatRGBA, false);
	// The lambda captures this, so the handle must be removed before the level goes.
	TickHandle = World->OnWorldTick.AddLambda([this](UWorld*, float DeltaSeconds) { Paint(DeltaSeconds); });
	ToneId = UToneSoundLibrary::PlayTone(440.f, 0.25f, nullptr);
}

FDemoLevel::~FDemoLevel()
{
	if (IsValid(World)) World->OnWorldTick.Remove(TickHandle);
	UToneSoundLibrary::StopTone(ToneId);
	if (IsValid(RenderTarget)) RenderTarget->RemoveFromRoot();
}

void FDemoLevel::Paint(float DeltaSeconds)
{
	Time += DeltaSeconds;
	const int32 Scroll = int32(Time * 120.0) % Width;
	// The box bounces between the edges, one crossing every two seconds.
	const double Phase = std::fmod(Time / 2.0, 2.0);
	// Phase runs from 0 to 2 and its upper half is mirrored: at 3 s it is 1.5, the factor 0.5 and
	// BoxX 560.
	const int32 BoxX = int32((Phase < 1.0 ? Phase : 2.0 - Phase) * (Width - BoxSize));
	const int32 BoxY = (Height - BoxSize) / 2 + int32(std::sin(Time * 3.0) * 120.0);
	// Whole rows at a time: each bar is one run of one colour, and the box overwrites its span.
	FRenderTargetWriter::EnqueueWriteRows(RenderTarget, [Scroll, BoxX, BoxY](int32 Y, FLinearColor* Row, int32 RowWidth) {
		constexpr int32 NumBars = int32(UE_ARRAY_COUNT(Bars));
		for (int32 X = 0; X < RowWidth;)
		{
			const int32 Shifted = (X + Scroll) % RowWidth;
			// For RowWidth 1280 and Shifted 200, Bar is 1, BarEnd 320 and the run 120 pixels.
			// Rounding BarEnd up matches the rounding down here, so a run is at least one pixel
			// and the loop ends.
			const int32 Bar = Shifted * NumBars / RowWidth;
			// The first shifted column of the next bar.
			const int32 BarEnd = ((Bar + 1) * RowWidth + NumBars - 1) / NumBars;
			const int32 Run = FMath::Min(BarEnd - Shifted, RowWidth - X);
			std::fill(Row + X, Row + X + Run, Bars[Bar]);
			X += Run;
		}
		if (Y >= BoxY && Y < BoxY + BoxSize)
		{
			std::fill(Row + FMath::Max(BoxX, 0), Row + FMath::Min(BoxX + BoxSize, RowWidth), FLinearColor(1.f, 1.f, 1.f));
		}
	});
}
