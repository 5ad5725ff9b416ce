// The graphics-driver lookup of the platform layer. There is no driver store here: the provider is read from
// the adapter's description, which is how the adapter names its vendor.
#include "GenericPlatform/GenericPlatformDriver.h"
#include "HAL/PlatformMisc.h"

FGPUDriverInfo FPlatformMisc::GetGPUDriverInfo(const FString& DeviceDescription)
{
	FGPUDriverInfo Info;
	Info.DeviceDescription = DeviceDescription;
	if (DeviceDescription.Contains(TEXT("NVIDIA")))
	{
		Info.ProviderName = TEXT("NVIDIA");
		Info.VendorId = 0x10DE;
	}
	else if (DeviceDescription.Contains(TEXT("AMD"), ESearchCase::CaseSensitive) || DeviceDescription.Contains(TEXT("Radeon")) ||
		DeviceDescription.Contains(TEXT("Advanced Micro Devices")) || DeviceDescription.Contains(TEXT("ATI "), ESearchCase::CaseSensitive))
	{
		Info.ProviderName = TEXT("Advanced Micro Devices, Inc.");
		Info.VendorId = 0x1002;
	}
	else if (DeviceDescription.Contains(TEXT("Intel")))
	{
		Info.ProviderName = TEXT("Intel Corporation");
		Info.VendorId = 0x8086;
	}
	return Info;
}
