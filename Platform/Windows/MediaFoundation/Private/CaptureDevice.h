// What the capture-device objects know of one device, virtual or Video4Linux.
#pragma once

#include "MFCaptureDevices.h"

struct FCaptureDeviceDescription
{
	FMFVirtualCaptureDevice Device;
	// The device node for a Video4Linux device; empty for a virtual one.
	FString Video4LinuxPath;
};

// The machine's Video4Linux capture devices, by node name order; each native type is one pixel format, frame
// size and frame interval that the driver lists.
TArray<FCaptureDeviceDescription> EnumerateVideo4LinuxDevices();
// Opens the node for the source's lifetime; -1 when the device cannot be opened as a capture device.
int OpenVideo4LinuxDevice(const FString& Path);
void CloseVideo4LinuxDevice(int Handle);
// Asks the driver for the type's pixel format, size and frame interval.
HRESULT SetVideo4LinuxFormat(int Handle, const FMFVirtualVideoType& Type);
