// The capture devices behind MFEnumDeviceSources: virtual devices that tests declare, then the machine's
// Video4Linux capture devices (/dev/video*), if it has any. A device is activated as an IMFMediaSource and read
// through a source reader (MFCreateSourceReaderFromMediaSource) whose native media types on the first video
// stream are the device's formats. Capture itself (samples) is not part of the stand-in.
#pragma once

#include "CoreMinimal.h"
#include "mfapi.h"

// One native media type of a virtual device.
struct FMFVirtualVideoType
{
	GUID Subtype = MFVideoFormat_NV12;
	// A type may lack MF_MT_FRAME_SIZE or MF_MT_FRAME_RATE, as some drivers report.
	bool bHasFrameSize = true;
	UINT32 Width = 640;
	UINT32 Height = 480;
	bool bHasFrameRate = true;
	UINT32 FrameRateNumerator = 30;
	UINT32 FrameRateDenominator = 1;
	// The device refuses SetCurrentMediaType with this type.
	bool bRefusedAsCurrent = false;
};

struct FMFVirtualCaptureDevice
{
	// Read through MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME; absent when bHasFriendlyName is false.
	FString FriendlyName;
	bool bHasFriendlyName = true;
	// Read through MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK; absent when bHasSymbolicLink is false.
	FString SymbolicLink;
	bool bHasSymbolicLink = true;
	TArray<FMFVirtualVideoType> NativeTypes;
	// ActivateObject fails (a camera taken by another program, say).
	bool bActivationFails = false;
	// MFCreateSourceReaderFromMediaSource fails on the device's source.
	bool bSourceReaderFails = false;
};

// A SetCurrentMediaType call on a device's reader: which of its native types (by index) it named and what it
// returned.
struct FMFCurrentTypeChange
{
	FString SymbolicLink;
	int32 NativeTypeIndex = INDEX_NONE;
	HRESULT Result = S_OK;
};

// Test seam. Thread-safe.
struct FMFCaptureDevices
{
	static void AddVirtualDevice(const FMFVirtualCaptureDevice& Device);
	static void ClearVirtualDevices();
	// Whether the machine's Video4Linux devices are listed after the virtual ones (on by default).
	static void SetSystemDevicesEnabled(bool bEnabled);
	// Makes MFEnumDeviceSources fail while set.
	static void SetEnumerationFails(bool bFails);
	// Every SetCurrentMediaType call since the last reset, oldest first.
	static TArray<FMFCurrentTypeChange> GetCurrentTypeChanges();
	// Media sources activated and not yet shut down.
	static int32 GetNumActiveSources();
	// Clears the virtual devices, the log and the failure switch, and enables the system devices again.
	static void Reset();
};
