#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "GenericPlatform/GenericPlatformDriver.h"

struct CORE_API FPlatformMisc
{
	static FString GetEnvironmentVariable(const TCHAR* VariableName);
	static void SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value);
	static void RequestExit(bool bForce);
	static int32 NumberOfCores();
	// Whether the processor converts half floats (F16C) and the system keeps the AVX registers those VEX-coded
	// instructions need.
	static bool HasF16CInstructionSet();
	// Whether the processor has AVX2 and the system keeps the AVX registers.
	static bool HasAVX2InstructionSet();
	// The size of the disk that holds InPath and the bytes on it this process may still write.
	static bool GetDiskTotalAndFreeSpace(const FString& InPath, uint64& TotalNumberOfBytes, uint64& NumberOfFreeBytes);
	static const TCHAR* GetPlatformName() { return TEXT("Windows"); }
	// The device's description, "<make>|<model>": this machine's CPU vendor and model name, unless the command
	// line's "-DeviceMakeAndModel=" or the Engine configuration's [PlatformMisc] DeviceMakeAndModel names another.
	static FString GetDeviceMakeAndModel();
	// Test seam: the description GetDeviceMakeAndModel returns from now on (empty: the machine's own again).
	static void SetDeviceMakeAndModel(const FString& Description);
	// The driver record of the adapter with this description (GRHIAdapterName for the renderer's adapter).
	static FGPUDriverInfo GetGPUDriverInfo(const FString& DeviceDescription);
};
