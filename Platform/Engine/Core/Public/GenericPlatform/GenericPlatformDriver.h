// The engine's record of a graphics driver, as FPlatformMisc::GetGPUDriverInfo reports it.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct FGPUDriverInfo
{
	// PCI vendor id derived from the driver's provider: 0x10DE NVIDIA, 0x1002 AMD, 0x8086 Intel, 0 otherwise.
	uint32 VendorId = 0;
	FString DeviceDescription;
	FString ProviderName;
	FString UserDriverVersion;
	FString InternalDriverVersion;
	FString DriverDate;

	bool IsValid() const { return !DeviceDescription.IsEmpty(); }
	bool IsNVIDIA() const { return VendorId == 0x10DE; }
	bool IsAMD() const { return VendorId == 0x1002; }
	bool IsIntel() const { return VendorId == 0x8086; }
};
