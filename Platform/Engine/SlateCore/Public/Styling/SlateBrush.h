// FSlateBrush: what an image widget draws: a picture of its own (sRGB texels, rows from the top), tinted.
#pragma once

#include "CoreMinimal.h"

struct SLATECORE_API FSlateBrush
{
	FSlateBrush() = default;
	FSlateBrush(FIntPoint InSize, TArray<FColor> InPixels) : ImageSize(InSize.X, InSize.Y), Pixels(MakeShared<const TArray<FColor>>(MoveTemp(InPixels))) {}

	// The picture's size in texels.
	FVector2D ImageSize;
	FLinearColor TintColor = FLinearColor(1, 1, 1, 1);
	// ImageSize.X * ImageSize.Y texels; shared with the frames being drawn.
	TSharedPtr<const TArray<FColor>> Pixels;
};
