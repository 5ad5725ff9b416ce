// Media sources and device enumeration.
#pragma once

#include "mfobjects.h"

struct IMFMediaSource : IUnknown
{
	using FComBase = IUnknown;
	virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
};
ZORVA_COM_INTERFACE_ID(IMFMediaSource, {0x5a0c0201, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x02, 0x01}})

// The capture devices matching the attributes' source type, as activation objects in a CoTaskMemAlloc'ed array.
HRESULT MFEnumDeviceSources(IMFAttributes* Attributes, IMFActivate*** Sources, UINT32* Count);
