/*
 * Drives the encoder choice through a table of recorder settings and adapter names, then checks
 * the PCI vendor id read from an adapter description. The choice takes no arguments, so the first
 * test writes the settings and the global adapter name before each call and looks only at whether
 * an encoder came back.
 */
#include "EncoderTestSupport.h"
#include "EncoderFactory.h"

class EncoderFactory : public FEncoderTest
{
};

TEST_F(EncoderFactory, DecidesBySettingsAndVendor)
{
	struct FCase
	{
		bool bUseHardware;
		bool bForce;
		const TCHAR* Adapter;
		bool bEncoder;
	};
	// With the force flag off, hardware use must be on and the name must be an NVIDIA or AMD one.
	// The force flag gives an encoder even for an empty name or with hardware use off.
	const FCase Cases[] = {
		{true, false, TEXT("NVIDIA GeForce RTX 4080"), true},
		{true, false, TEXT("AMD Radeon RX 7800 XT"), true},
		{true, false, TEXT("Intel(R) Arc(TM) A770 Graphics"), false},
		{true, false, TEXT(""), false},
		{true, false, TEXT("Microsoft Basic Render Driver"), false},
		{false, true, TEXT("Intel(R) UHD Graphics"), true},
		{true, true, TEXT(""), true},
		{false, false, TEXT("NVIDIA GeForce RTX 4080"), false},
		{false, false, TEXT("Intel(R) UHD Graphics"), false},
	};
	for (const FCase& Case : Cases)
	{
		RecorderSettings()->bUseHardwareAcceleration = Case.bUseHardware;
		RecorderSettings()->bForceHardwareAccelerationForAllVendors = Case.bForce;
		GRHIAdapterName = Case.Adapter;
		// Held for one pass only, so by the leak checks after the loop each encoder has been
		// released.
		const TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = CreateEncoderForGPU();
		EXPECT_EQ(Encoder.IsValid(), Case.bEncoder) << ToStd(Case.Adapter) << " " << Case.bUseHardware << Case.bForce;
	}
	// The probe that runs when no encoder was made leaves nothing behind.
	EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), 0);
	EXPECT_EQ(GetCoTaskMemBlocksInUse(), 0);
}

TEST(GPUDriverInfo, VendorFromTheAdapterDescription)
{
	EXPECT_EQ(FPlatformMisc::GetGPUDriverInfo(TEXT("NVIDIA GeForce GTX 1080")).VendorId, 0x10DEu);
	EXPECT_EQ(FPlatformMisc::GetGPUDriverInfo(TEXT("AMD Radeon(TM) Graphics")).VendorId, 0x1002u);
	EXPECT_EQ(FPlatformMisc::GetGPUDriverInfo(TEXT("Intel(R) Iris(R) Xe Graphics")).VendorId, 0x8086u);
	EXPECT_EQ(FPlatformMisc::GetGPUDriverInfo(TEXT("")).VendorId, 0u);
	EXPECT_EQ(FPlatformMisc::GetGPUDriverInfo(TEXT("Parallels Display Adapter")).VendorId, 0u);
}
