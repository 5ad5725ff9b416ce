// The graphics-driver lookup of the platform layer. There is no driver store here: the provider is read from
// the adapter's description, which is how the adapter names its vendor.
#include "GenericPlatform/GenericPlatformDriver.h"
#include "HAL/PlatformMisc.h"
#include "RHIAdapterName.h"

#include <cstdio>
#include <dirent.h>
#include <string>

namespace
{
FString AdapterNameFromMachine()
{
	DIR* Dir = ::opendir("/sys/class/drm");
	if (!Dir) return FString();
	FString Found;
	while (dirent* Entry = ::readdir(Dir))
	{
		const std::string Name = Entry->d_name;
		if (Name.rfind("card", 0) != 0 || Name.find('-') != std::string::npos) continue;
		const std::string VendorFile = "/sys/class/drm/" + Name + "/device/vendor";
		if (FILE* File = std::fopen(VendorFile.c_str(), "r"))
		{
			unsigned Vendor = 0;
			const int Read = std::fscanf(File, "%x", &Vendor);
			std::fclose(File);
			if (Read == 1)
			{
				if (Vendor == 0x10DE) Found = TEXT("NVIDIA");
				else if (Vendor == 0x1002) Found = TEXT("AMD");
				else if (Vendor == 0x8086) Found = TEXT("Intel");
				if (!Found.IsEmpty()) break;
			}
		}
	}
	::closedir(Dir);
	return Found;
}
} // namespace

FString GRHIAdapterName = AdapterNameFromMachine();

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
