#include "CoreMinimal.h"
#include "Math/PerspectiveMatrix.h"

#include <gtest/gtest.h>

TEST(ReversedZPerspective, NearIsOneAndDepthFallsTowardsZeroAtTheFarEnd)
{
	// Device depth of a point straight ahead at view distance Z.
	auto Depth = [](const FMatrix& M, double Z) {
		const FVector4 Clip = M.TransformFVector4(FVector4(0, 0, Z, 1));
		return Clip.Z / Clip.W;
	};
	const FMatrix Infinite = FReversedZPerspectiveMatrix(FMath::DegreesToRadians(90.0) * 0.5, 1280, 720, 10.0);
	EXPECT_DOUBLE_EQ(Depth(Infinite, 10.0), 1.0);
	EXPECT_DOUBLE_EQ(Depth(Infinite, 20.0), 0.5);
	EXPECT_NEAR(Depth(Infinite, 1e9), 0.0, 1e-7);
	EXPECT_TRUE(Infinite.Equals(FReversedZPerspectiveMatrix(FMath::DegreesToRadians(90.0) * 0.5, 1280, 720, 10.0, 10.0)));
	const FMatrix Finite = FReversedZPerspectiveMatrix(FMath::DegreesToRadians(90.0) * 0.5, 1280, 720, 10.0, 1000.0);
	EXPECT_DOUBLE_EQ(Depth(Finite, 10.0), 1.0);
	EXPECT_NEAR(Depth(Finite, 1000.0), 0.0, 1e-12);
	// Horizontal field of view across the width, the height scaled by the aspect.
	EXPECT_NEAR(Infinite.M[0][0], 1.0, 1e-12);
	EXPECT_NEAR(Infinite.M[1][1], 1280.0 / 720.0, 1e-12);
}
