// The adapter record of the CPU RHI: the machine's display adapter, named after its PCI vendor.
#include "RHI.h"

#include <cstdio>
#include <dirent.h>
#include <string>

namespace
{
// Scans the DRM entries in sysfs for the first card with a known PCI vendor; an unknown or
// unreadable one is passed over, and no match gives an empty name.
FString AdapterNameFromMachine()
{
	DIR* Dir = ::opendir("/sys/class/drm");
	if (!Dir) return FString();
	FString Found;
	while (dirent* Entry = ::readdir(Dir))
	{
		const std::string Name = Entry->d_name;
		// Connector entries such as card0-HDMI-A-1 belong to a card that has its own entry.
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

// Read once, when the program's statics are initialised.
FString GRHIAdapterName = AdapterNameFromMachine();
