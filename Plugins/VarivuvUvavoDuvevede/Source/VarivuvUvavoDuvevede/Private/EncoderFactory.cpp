/*
 * Decides from the recorder settings and the GPU vendor whether a hardware encoder may be made,
 * and makes it.
 */
#include "EncoderFactory.h"

#include "GenericPlatform/GenericPlatformDriver.h"
#include "HAL/PlatformMisc.h"
#include "HardwareEncoderProbe.h"
#include "MediaFoundationVideoEncoder.h"
#include "RHI.h"
#include "VarivuvUvavoDuvevedeSettings.h"

namespace
{
constexpr uint32 VendorNVIDIA = 0x10DE;
constexpr uint32 VendorAMD = 0x1002;
} // namespace

bool CanCreateEncoderForGPU()
{
	const UVarivuvUvavoDuvevedeSettings* RecorderSettings = GetDefault<UVarivuvUvavoDuvevedeSettings>();
	const bool bUseHardwareAcceleration = RecorderSettings->bUseHardwareAcceleration;
	const bool bForceForAllVendors = RecorderSettings->bForceHardwareAccelerationForAllVendors;
	const uint32 Vendor = FPlatformMisc::GetGPUDriverInfo(GRHIAdapterName).VendorId;
	// Forcing overrides both the acceleration switch and the vendor test. Without it, acceleration
	// must be on and the vendor must be one of the two listed.
	return (bUseHardwareAcceleration || bForceForAllVendors) && (Vendor == VendorNVIDIA || Vendor == VendorAMD || bForceForAllVendors);
}

TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> CreateEncoderForGPU()
{
	if (CanCreateEncoderForGPU())
	{
		return MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>();
	}
	if (GetDefault<UVarivuvUvavoDuvevedeSettings>()->bUseHardwareAcceleration)
	{
		// Reached when acceleration is wanted but the vendor is not accepted; the probe does not
		// change the null result.
		ProbeH264Encoders();
	}
	return nullptr;
}
