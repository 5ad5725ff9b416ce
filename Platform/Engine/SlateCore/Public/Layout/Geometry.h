// Slate's geometry: a widget's local size and the transforms from its local space to the window's. Layout and
// render transforms here are both a uniform scale followed by an offset; the DPI scale of a window lives in
// them, so a transform maps Slate units to the back buffer's physical pixels. Transforms compute in single
// precision, as the renderer's do.
#pragma once

#include "CoreMinimal.h"

class SLATECORE_API FSlateLayoutTransform
{
public:
	FSlateLayoutTransform() = default;
	explicit FSlateLayoutTransform(float InScale, const FVector2f& InTranslation = FVector2f(0, 0))
		: Scale(InScale), TranslationX(float(InTranslation.X)), TranslationY(float(InTranslation.Y)) {}
	explicit FSlateLayoutTransform(const FVector2f& InTranslation) : FSlateLayoutTransform(1.f, InTranslation) {}

	float GetScale() const { return Scale; }
	FVector2f GetTranslation() const { return FVector2f(TranslationX, TranslationY); }
	FVector2f TransformPoint(const FVector2f& Point) const
	{
		return FVector2f(float(Point.X) * Scale + TranslationX, float(Point.Y) * Scale + TranslationY);
	}
	FVector2f TransformVector(const FVector2f& Vector) const { return FVector2f(float(Vector.X) * Scale, float(Vector.Y) * Scale); }
	// This transform followed by Outer.
	FSlateLayoutTransform Concatenate(const FSlateLayoutTransform& Outer) const;
	bool operator==(const FSlateLayoutTransform& O) const
	{
		return Scale == O.Scale && TranslationX == O.TranslationX && TranslationY == O.TranslationY;
	}

private:
	float Scale = 1.f;
	float TranslationX = 0.f;
	float TranslationY = 0.f;
};
using FSlateRenderTransform = FSlateLayoutTransform;

inline FVector2f TransformPoint(const FSlateLayoutTransform& Transform, const FVector2f& Point) { return Transform.TransformPoint(Point); }
inline FVector2f TransformVector(const FSlateLayoutTransform& Transform, const FVector2f& Vector) { return Transform.TransformVector(Vector); }

class SLATECORE_API FGeometry
{
public:
	FGeometry() = default;
	// A window's root: LocalSize in Slate units, placed in the window by LayoutTransform.
	static FGeometry MakeRoot(const FVector2f& LocalSize, const FSlateLayoutTransform& LayoutTransform);
	// A child at ChildOffset (in this geometry's units) with its own local size and scale.
	FGeometry MakeChild(const FVector2f& ChildOffset, const FVector2f& ChildSize, float ChildScale = 1.f) const;

	FVector2f GetLocalSize() const { return LocalSize; }
	const FSlateLayoutTransform& GetAccumulatedLayoutTransform() const { return AccumulatedLayoutTransform; }
	const FSlateRenderTransform& GetAccumulatedRenderTransform() const { return AccumulatedRenderTransform; }
	// In the window's physical pixels.
	FVector2f GetAbsolutePosition() const { return AccumulatedRenderTransform.TransformPoint(FVector2f(0, 0)); }
	FVector2f GetAbsoluteSize() const { return AccumulatedRenderTransform.TransformVector(LocalSize); }
	bool operator==(const FGeometry& O) const
	{
		return LocalSize == O.LocalSize && AccumulatedLayoutTransform == O.AccumulatedLayoutTransform
			&& AccumulatedRenderTransform == O.AccumulatedRenderTransform;
	}

private:
	FVector2f LocalSize;
	FSlateLayoutTransform AccumulatedLayoutTransform;
	FSlateRenderTransform AccumulatedRenderTransform;
};
