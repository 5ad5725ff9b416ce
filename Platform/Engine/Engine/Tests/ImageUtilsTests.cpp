/*
 * Checks that pixels compress to a JPEG stream with its start (FF D8) and end (FF D9) markers, and
 * that wrong sizes yield no bytes.
 */
#include "ImageUtils.h"

#include <gtest/gtest.h>

TEST(ImageUtilsTest, CompressesToJpegAndRefusesMismatchedSizes)
{
	TArray<FColor> Pixels;
	for (int32 I = 0; I < 16 * 8; ++I) Pixels.Add(FColor(200, 100, 50, 255));
	TArray<uint8> Jpeg;
	FImageUtils::CompressImageArray(16, 8, Pixels, Jpeg);
	ASSERT_GT(Jpeg.Num(), 4);
	EXPECT_EQ(Jpeg[0], 0xFF);
	EXPECT_EQ(Jpeg[1], 0xD8);
	EXPECT_EQ(Jpeg[Jpeg.Num() - 2], 0xFF);
	EXPECT_EQ(Jpeg[Jpeg.Num() - 1], 0xD9);

	// 16 x 9 needs 144 pixels but only 128 exist; Jpeg still holds the earlier bytes, so the
	// refusal must clear it.
	FImageUtils::CompressImageArray(16, 9, Pixels, Jpeg);
	EXPECT_EQ(Jpeg.Num(), 0);
	FImageUtils::CompressImageArray(0, 0, TArray<FColor>(), Jpeg);
	EXPECT_EQ(Jpeg.Num(), 0);
}
