// The device description a machine can pose with.
#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

TEST(PlatformMisc, DeviceMakeAndModelFromTheCommandLine)
{
	const FString Saved = FCommandLine::Get();
	FCommandLine::Set(TEXT("-DeviceMakeAndModel=\"Oculus|Quest Pro\""));
	EXPECT_EQ(FPlatformMisc::GetDeviceMakeAndModel(), TEXT("Oculus|Quest Pro"));
	// The test seam wins over the switch.
	FPlatformMisc::SetDeviceMakeAndModel(TEXT("Valve|Index"));
	EXPECT_EQ(FPlatformMisc::GetDeviceMakeAndModel(), TEXT("Valve|Index"));
	FPlatformMisc::SetDeviceMakeAndModel(FString());
	FCommandLine::Set(*Saved);
	EXPECT_NE(FPlatformMisc::GetDeviceMakeAndModel(), TEXT("Oculus|Quest Pro"));
}
