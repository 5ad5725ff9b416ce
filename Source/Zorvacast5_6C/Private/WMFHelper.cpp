#include "WMFHelper.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
// Releases a COM pointer at the end of its scope and nulls it.
template <typename T>
struct TScopedRelease
{
	T*& Ptr;
	explicit TScopedRelease(T*& InPtr) : Ptr(InPtr) {}
	~TScopedRelease()
	{
		if (Ptr)
		{
			Ptr->Release();
			Ptr = nullptr;
		}
	}
	UE_NONCOPYABLE(TScopedRelease)
};

// Copies a string attribute of the activation object; empty when it cannot be read.
FString ReadActivateString(IMFActivate* Activate, REFGUID Key)
{
	LPWSTR Value = nullptr;
	UINT32 Length = 0;
	if (FAILED(Activate->GetAllocatedString(Key, &Value, &Length)) || !Value)
	{
		return FString();
	}
	FString Result(reinterpret_cast<const TCHAR*>(Value));
	CoTaskMemFree(Value);
	return Result;
}

// Numerator over denominator in single precision, both taken as unsigned; 0 for a zero denominator.
float RatioToFrameRate(UINT64 Packed)
{
	const UINT32 Numerator = UINT32(Packed >> 32);
	const UINT32 Denominator = UINT32(Packed & 0xFFFFFFFFu);
	return Denominator == 0 ? 0.0f : float(Numerator) / float(Denominator);
}

// Sets up the enumeration of the video capture devices, with Media Foundation started. On failure Media
// Foundation is left as it was found (started only when this succeeded).
struct FVideoCaptureEnumeration
{
	IMFAttributes* Attributes = nullptr;
	IMFActivate** Devices = nullptr;
	UINT32 Count = 0;
	bool bStarted = false;

	bool Begin()
	{
		if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_FULL)))
		{
			return false;
		}
		bStarted = true;
		if (FAILED(MFCreateAttributes(&Attributes, 1)))
		{
			return false;
		}
		Attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
		if (FAILED(MFEnumDeviceSources(Attributes, &Devices, &Count)))
		{
			Devices = nullptr;
			Count = 0;
			return false;
		}
		return true;
	}

	// Releases the devices from Index on (those not yet walked), the array, the store, and shuts down.
	void End(UINT32 FirstUnreleased)
	{
		for (UINT32 Index = FirstUnreleased; Index < Count; ++Index)
		{
			if (Devices[Index]) Devices[Index]->Release();
		}
		if (Devices) CoTaskMemFree(Devices);
		Devices = nullptr;
		if (Attributes) Attributes->Release();
		Attributes = nullptr;
		if (bStarted) MFShutdown();
		bStarted = false;
	}
};

// The device's formats through a source reader over its activated source; empty when it cannot be opened.
TArray<FSimpleVideoFormat> ReadDeviceFormats(IMFActivate* Activate)
{
	TArray<FSimpleVideoFormat> Formats;

	IMFMediaSource* Source = nullptr;
	if (FAILED(Activate->ActivateObject(IID_PPV_ARGS(&Source))) || !Source)
	{
		return Formats;
	}
	TScopedRelease<IMFMediaSource> SourceGuard(Source);

	IMFSourceReader* Reader = nullptr;
	if (FAILED(MFCreateSourceReaderFromMediaSource(Source, nullptr, &Reader)) || !Reader)
	{
		return Formats;
	}

	for (DWORD TypeIndex = 0;; ++TypeIndex)
	{
		IMFMediaType* Type = nullptr;
		if (FAILED(Reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, TypeIndex, &Type)) || !Type)
		{
			break;
		}
		UINT64 FrameSize = 0;
		UINT64 FrameRate = 0;
		if (SUCCEEDED(Type->GetUINT64(MF_MT_FRAME_SIZE, &FrameSize)) && SUCCEEDED(Type->GetUINT64(MF_MT_FRAME_RATE, &FrameRate)))
		{
			FSimpleVideoFormat& Format = Formats[Formats.AddDefaulted()];
			Format.Width = int32(UINT32(FrameSize >> 32));
			Format.Height = int32(UINT32(FrameSize & 0xFFFFFFFFu));
			Format.FrameRate = RatioToFrameRate(FrameRate);
		}
		Type->Release();
	}

	// The reader was made without attributes, so releasing it also shuts the source down; the source goes last.
	Reader->Release();
	return Formats;
}

// Walks the native types of an opened device and sets the first that matches and is accepted.
bool SetFirstMatchingType(IMFSourceReader* Reader, int32 DesiredWidth, int32 DesiredHeight, float DesiredFrameRate)
{
	for (DWORD TypeIndex = 0;; ++TypeIndex)
	{
		IMFMediaType* Type = nullptr;
		if (FAILED(Reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, TypeIndex, &Type)) || !Type)
		{
			return false;
		}
		UINT64 FrameSize = 0;
		UINT64 FrameRate = 0;
		if (FAILED(Type->GetUINT64(MF_MT_FRAME_SIZE, &FrameSize))) FrameSize = 0;
		if (FAILED(Type->GetUINT64(MF_MT_FRAME_RATE, &FrameRate))) FrameRate = 0;
		const int32 Width = int32(UINT32(FrameSize >> 32));
		const int32 Height = int32(UINT32(FrameSize & 0xFFFFFFFFu));
		const float Rate = RatioToFrameRate(FrameRate);

		bool bSet = false;
		if (Width == DesiredWidth && Height == DesiredHeight && FMath::Abs(Rate - DesiredFrameRate) <= 0.1f)
		{
			// A refused type is not the end: a later type of the same size and rate may be accepted.
			bSet = SUCCEEDED(Reader->SetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, nullptr, Type));
		}
		Type->Release();
		if (bSet)
		{
			return true;
		}
	}
}
} // namespace

TArray<FSimpleVideoDevice> UWMFHelper::GetAllVideoInputDevices()
{
	TArray<FSimpleVideoDevice> Result;

	FVideoCaptureEnumeration Enumeration;
	if (!Enumeration.Begin())
	{
		Enumeration.End(0);
		return Result;
	}

	for (UINT32 Index = 0; Index < Enumeration.Count; ++Index)
	{
		IMFActivate* Activate = Enumeration.Devices[Index];
		FSimpleVideoDevice& Device = Result[Result.AddDefaulted()];
		if (Activate)
		{
			Device.Name = ReadActivateString(Activate, MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME);
			Device.URL = ReadActivateString(Activate, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK);
			Device.Formats = ReadDeviceFormats(Activate);
			Activate->Release();
			Enumeration.Devices[Index] = nullptr;
		}
	}

	Enumeration.End(Enumeration.Count);
	return Result;
}

FString UWMFHelper::HelloWMF()
{
	return TEXT("WMF Helper with formats is ready!");
}

bool UWMFHelper::SetDeviceFormat(const FString& DeviceURL, int32 DesiredWidth, int32 DesiredHeight, float DesiredFrameRate)
{
	FVideoCaptureEnumeration Enumeration;
	if (!Enumeration.Begin())
	{
		Enumeration.End(0);
		return false;
	}

	bool bFormatSet = false;
	UINT32 Index = 0;
	for (; Index < Enumeration.Count && !bFormatSet; ++Index)
	{
		IMFActivate* Activate = Enumeration.Devices[Index];
		if (!Activate)
		{
			continue;
		}
		LPWSTR Link = nullptr;
		UINT32 LinkLength = 0;
		if (SUCCEEDED(Activate->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, &Link, &LinkLength)) && Link)
		{
			// Device links differ in letter case between the places that report them; the engine's string
			// comparison ignores it.
			if (FString(reinterpret_cast<const TCHAR*>(Link)) == DeviceURL)
			{
				IMFMediaSource* Source = nullptr;
				if (SUCCEEDED(Activate->ActivateObject(IID_PPV_ARGS(&Source))) && Source)
				{
					IMFSourceReader* Reader = nullptr;
					if (SUCCEEDED(MFCreateSourceReaderFromMediaSource(Source, nullptr, &Reader)) && Reader)
					{
						bFormatSet = SetFirstMatchingType(Reader, DesiredWidth, DesiredHeight, DesiredFrameRate);
						Reader->Release();
					}
					Source->Release();
				}
			}
			CoTaskMemFree(Link);
		}
		Activate->Release();
		Enumeration.Devices[Index] = nullptr;
	}

	Enumeration.End(Index);
	return bFormatSet;
}
