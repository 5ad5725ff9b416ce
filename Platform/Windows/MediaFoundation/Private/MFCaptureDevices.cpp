// Capture devices: enumeration by source type, activation objects, media sources and the source reader over them.
#include "CaptureDevice.h"
#include "MFAttributesImpl.h"
#include "MFStartupState.h"
#include "mfidl.h"
#include "mfreadwrite.h"

#include <atomic>
#include <mutex>

namespace
{
// What the test hooks set and the capture code reads or logs. Mutex guards all the other fields;
// sources and readers work on their own copies of a device, so later changes here do not reach
// them.
struct FRegistry
{
	std::mutex Mutex;
	TArray<FMFVirtualCaptureDevice> VirtualDevices;
	TArray<FMFCurrentTypeChange> Changes;
	bool bSystemDevicesEnabled = true;
	bool bEnumerationFails = false;
};

// A local static is built at first use, so hooks called during another file's static
// initialization still find it ready.
FRegistry& Registry()
{
	static FRegistry Instance;
	return Instance;
}

// Sources created and not yet shut down. Atomic because it changes under each source's own mutex,
// not under the registry's.
std::atomic<int32> GActiveSources{0};

std::u16string ToWide(const FString& Text) { return std::u16string(reinterpret_cast<const char16_t*>(*Text), size_t(Text.Len())); }

// Takes the registry's mutex, which is not recursive: a caller must not hold it already.
void LogChange(const FString& Link, int32 Index, HRESULT Result)
{
	std::lock_guard<std::mutex> Lock(Registry().Mutex);
	Registry().Changes.Add({Link, Index, Result});
}

// The opened device. It owns the Video4Linux handle, or holds -1 for a virtual device, and counts
// as active from construction to its first Shutdown, however many references remain after that.
// Mutex guards Handle and bShutDown; Description is constant and read without it.
class FCaptureMediaSource final : public TComObject<IMFMediaSource>
{
public:
	FCaptureMediaSource(const FCaptureDeviceDescription& InDescription, int InHandle)
		: Description(InDescription), Handle(InHandle)
	{
		++GActiveSources;
	}
	// Covers a source that is released without having been shut down; after an earlier Shutdown it
	// does nothing.
	~FCaptureMediaSource() override { Shutdown(); }

	HRESULT STDMETHODCALLTYPE Shutdown() override
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// Shutdown can come from the reader, the activation object, a caller and the destructor.
		// This check makes sure that the handle is closed and the count lowered just once.
		if (bShutDown) return S_OK;
		bShutDown = true;
		if (Handle >= 0) CloseVideo4LinuxDevice(Handle);
		Handle = -1;
		--GActiveSources;
		return S_OK;
	}

	bool IsShutDown()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return bShutDown;
	}
	const FCaptureDeviceDescription& GetDescription() const { return Description; }
	// Runs under the lock up to the driver's answer, so a Shutdown on another thread cannot close
	// the handle in between. A type marked as refused fails before the driver is asked; a virtual
	// device accepts the others without further work.
	HRESULT ApplyType(const FMFVirtualVideoType& Type)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (bShutDown) return MF_E_SHUTDOWN;
		if (Type.bRefusedAsCurrent) return MF_E_INVALIDMEDIATYPE;
		return Handle >= 0 ? SetVideo4LinuxFormat(Handle, Type) : S_OK;
	}

private:
	const FCaptureDeviceDescription Description;
	std::mutex Mutex;
	int Handle = -1;
	bool bShutDown = false;
};

// Size and rate are set only when the native type has them, so a type handed out here matches its
// native type again in Describes. The caller owns the returned reference.
HRESULT MakeMediaType(const FMFVirtualVideoType& Native, IMFMediaType** MediaType)
{
	IMFMediaType* Type = nullptr;
	const HRESULT Hr = MFCreateMediaType(&Type);
	if (FAILED(Hr)) return Hr;
	Type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
	Type->SetGUID(MF_MT_SUBTYPE, Native.Subtype);
	if (Native.bHasFrameSize) MFSetAttributeSize(Type, MF_MT_FRAME_SIZE, Native.Width, Native.Height);
	if (Native.bHasFrameRate) MFSetAttributeRatio(Type, MF_MT_FRAME_RATE, Native.FrameRateNumerator, Native.FrameRateDenominator);
	*MediaType = Type;
	return S_OK;
}

// Whether a media type describes this native type: the same subtype, and the same size and rate, each
// present in both or absent in both.
bool Describes(IMFMediaType* Type, const FMFVirtualVideoType& Native)
{
	GUID Major = GUID_NULL, Subtype = GUID_NULL;
	// A missing major type is tolerated; only one that is present and not video rules the type
	// out.
	if (SUCCEEDED(Type->GetGUID(MF_MT_MAJOR_TYPE, &Major)) && Major != MFMediaType_Video) return false;
	if (FAILED(Type->GetGUID(MF_MT_SUBTYPE, &Subtype)) || Subtype != Native.Subtype) return false;
	UINT32 A = 0, B = 0;
	const bool bHasSize = SUCCEEDED(MFGetAttributeSize(Type, MF_MT_FRAME_SIZE, &A, &B));
	if (bHasSize != Native.bHasFrameSize || (bHasSize && (A != Native.Width || B != Native.Height))) return false;
	const bool bHasRate = SUCCEEDED(MFGetAttributeRatio(Type, MF_MT_FRAME_RATE, &A, &B));
	// Numerator and denominator are compared as stored, without reducing the fraction: 60/2 does
	// not match a native 30/1.
	if (bHasRate != Native.bHasFrameRate || (bHasRate && (A != Native.FrameRateNumerator || B != Native.FrameRateDenominator))) return false;
	return true;
}

// Offers the native types of one source and remembers which is current, as an index into
// NativeTypes. It holds a reference to the source, so the type arrays it reads stay alive, but a
// source that was shut down answers type calls with MF_E_SHUTDOWN.
class FCaptureSourceReader final : public TComObject<IMFSourceReader>
{
public:
	FCaptureSourceReader(FCaptureMediaSource* InSource, bool bInShutDownSourceOnRelease)
		: Source(InSource), bShutDownSourceOnRelease(bInShutDownSourceOnRelease)
	{
		Source->AddRef();
	}
	~FCaptureSourceReader() override
	{
		// A reader made without attributes owns the source's lifetime, as Media Foundation's does.
		if (bShutDownSourceOnRelease) Source->Shutdown();
		// Must come after Shutdown, since it may give up the last reference and destroy the
		// source.
		Source->Release();
	}

	HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD StreamIndex, BOOL* Selected) override
	{
		if (!Selected) return E_POINTER;
		if (!IsVideoStream(StreamIndex)) return MF_E_INVALIDSTREAMNUMBER;
		*Selected = bSelected ? TRUE : FALSE;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD StreamIndex, BOOL Selected) override
	{
		// Also accepts the value for all streams, which GetStreamSelection refuses: with a single
		// stream, setting all is the same as setting that one.
		if (!IsVideoStream(StreamIndex) && StreamIndex != MF_SOURCE_READER_ALL_STREAMS) return MF_E_INVALIDSTREAMNUMBER;
		bSelected = Selected != FALSE;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD StreamIndex, DWORD MediaTypeIndex, IMFMediaType** MediaType) override
	{
		if (!MediaType) return E_POINTER;
		*MediaType = nullptr;
		if (Source->IsShutDown()) return MF_E_SHUTDOWN;
		if (!IsVideoStream(StreamIndex)) return MF_E_INVALIDSTREAMNUMBER;
		const TArray<FMFVirtualVideoType>& Types = Source->GetDescription().Device.NativeTypes;
		// The normal end of an enumeration: callers count up from 0 until this code. With three
		// types, indices 0 to 2 succeed and 3 ends the loop.
		if (MediaTypeIndex >= DWORD(Types.Num())) return MF_E_NO_MORE_TYPES;
		return MakeMediaType(Types[int32(MediaTypeIndex)], MediaType);
	}
	HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD StreamIndex, IMFMediaType** MediaType) override
	{
		if (!MediaType) return E_POINTER;
		*MediaType = nullptr;
		if (Source->IsShutDown()) return MF_E_SHUTDOWN;
		if (!IsVideoStream(StreamIndex)) return MF_E_INVALIDSTREAMNUMBER;
		const TArray<FMFVirtualVideoType>& Types = Source->GetDescription().Device.NativeTypes;
		// CurrentIndex starts at 0, which is no valid position when the device lists no types.
		if (Types.Num() == 0) return MF_E_NO_MORE_TYPES;
		return MakeMediaType(Types[CurrentIndex], MediaType);
	}
	// Finds the native type that the request describes, lets the source apply it and logs the
	// outcome. Calls turned away by the checks at the top are not logged.
	HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD StreamIndex, DWORD* Reserved, IMFMediaType* MediaType) override
	{
		if (!MediaType) return E_POINTER;
		if (Source->IsShutDown()) return MF_E_SHUTDOWN;
		if (!IsVideoStream(StreamIndex)) return MF_E_INVALIDSTREAMNUMBER;
		const FMFVirtualCaptureDevice& Device = Source->GetDescription().Device;
		int32 Index = INDEX_NONE;
		for (int32 Candidate = 0; Candidate < Device.NativeTypes.Num(); ++Candidate)
		{
			// The first match wins, so of two identical native types the later one cannot be
			// selected through this call.
			if (Describes(MediaType, Device.NativeTypes[Candidate])) { Index = Candidate; break; }
		}
		// Converting to a type the device does not offer is a decoder's work, which the stand-in does not do.
		const HRESULT Hr = Index == INDEX_NONE ? MF_E_INVALIDMEDIATYPE : Source->ApplyType(Device.NativeTypes[Index]);
		// After a refusal the earlier type remains current.
		if (SUCCEEDED(Hr)) CurrentIndex = Index;
		// Logs failures too: INDEX_NONE means that no native type matched, while a real index with
		// a failed result means that the source or its driver refused the type.
		LogChange(Device.SymbolicLink, Index, Hr);
		return Hr;
	}
	HRESULT STDMETHODCALLTYPE Flush(DWORD StreamIndex) override { return Source->IsShutDown() ? MF_E_SHUTDOWN : S_OK; }

private:
	// A capture device has one stream: the video stream, index 0.
	static bool IsVideoStream(DWORD StreamIndex) { return StreamIndex == MF_SOURCE_READER_FIRST_VIDEO_STREAM || StreamIndex == 0; }

	FCaptureMediaSource* Source;
	bool bShutDownSourceOnRelease;
	bool bSelected = true;
	int32 CurrentIndex = 0;
};

// Describes a device through its attributes and opens it only when ActivateObject is called, so
// enumerating does not occupy the device. Activated caches the source with a reference of its own
// until ShutdownObject or DetachObject lets it go.
class FCaptureActivate final : public TMFAttributesImpl<TComObject<IMFActivate>>
{
public:
	explicit FCaptureActivate(const FCaptureDeviceDescription& InDescription) : Description(InDescription)
	{
		SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
		// The temporary string from ToWide lives until the end of the full statement, long enough
		// for SetString. A device without a name gets no attribute at all, rather than an empty
		// one.
		if (Description.Device.bHasFriendlyName) SetString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, reinterpret_cast<LPCWSTR>(ToWide(Description.Device.FriendlyName).c_str()));
		if (Description.Device.bHasSymbolicLink) SetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, reinterpret_cast<LPCWSTR>(ToWide(Description.Device.SymbolicLink).c_str()));
	}
	// Releasing the last reference also shuts down the cached source, even if a caller still holds
	// it. Someone who wants to keep the source running calls DetachObject first.
	~FCaptureActivate() override { ShutdownObject(); }

	HRESULT STDMETHODCALLTYPE ActivateObject(REFIID Riid, void** Object) override
	{
		if (!Object) return E_POINTER;
		*Object = nullptr;
		if (Riid != __uuidof(IMFMediaSource) && Riid != IID_IUnknown) return E_NOINTERFACE;
		// Repeated calls return the same source. A failed opening caches nothing, so the next call
		// tries again.
		if (!Activated)
		{
			if (Description.Device.bActivationFails) return E_ACCESSDENIED;
			int Handle = -1;
			if (!Description.Video4LinuxPath.IsEmpty())
			{
				Handle = OpenVideo4LinuxDevice(Description.Video4LinuxPath);
				if (Handle < 0) return E_ACCESSDENIED;
			}
			Activated = new FCaptureMediaSource(Description, Handle);
		}
		// Adds the caller's reference, separate from the one kept in Activated.
		return Activated->QueryInterface(Riid, Object);
	}
	HRESULT STDMETHODCALLTYPE ShutdownObject() override
	{
		if (Activated)
		{
			Activated->Shutdown();
			Activated->Release();
			Activated = nullptr;
		}
		return S_OK;
	}
	// Gives up the cached source without shutting it down, leaving it to its other holders; a
	// later ActivateObject creates a new one.
	HRESULT STDMETHODCALLTYPE DetachObject() override
	{
		if (Activated)
		{
			Activated->Release();
			Activated = nullptr;
		}
		return S_OK;
	}

private:
	const FCaptureDeviceDescription Description;
	FCaptureMediaSource* Activated = nullptr;
};
} // namespace

// Lists virtual devices first, then the system's, each as an activation object. Outputs are
// cleared before the other checks, so a failure leaves a null array and a count of 0. On success
// the caller releases each object and frees the array with CoTaskMemFree.
HRESULT MFEnumDeviceSources(IMFAttributes* Attributes, IMFActivate*** Sources, UINT32* Count)
{
	if (!Attributes || !Sources || !Count) return E_POINTER;
	*Sources = nullptr;
	*Count = 0;
	if (MediaFoundationStartupBalance() <= 0) return MF_E_NOT_INITIALIZED;
	GUID SourceType = GUID_NULL;
	if (FAILED(Attributes->GetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, &SourceType))) return E_INVALIDARG;

	TArray<FCaptureDeviceDescription> Devices;
	bool bSystemDevices = false;
	{
		// Held only while the registry is read: the devices are copied, and the slower search for
		// system devices runs after the lock is gone.
		std::lock_guard<std::mutex> Lock(Registry().Mutex);
		if (Registry().bEnumerationFails) return E_FAIL;
		bSystemDevices = Registry().bSystemDevicesEnabled;
		if (SourceType == MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID)
		{
			// The empty node path is what marks a device as virtual, so activation opens no handle
			// for it.
			for (const FMFVirtualCaptureDevice& Device : Registry().VirtualDevices) Devices.Add({Device, FString()});
		}
		else if (SourceType != MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID)
		{
			// An audio request passes this test but adds no device: it succeeds with a count of 0.
			// Any other source type is an invalid argument.
			return E_INVALIDARG;
		}
	}
	if (SourceType == MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID && bSystemDevices)
	{
		for (FCaptureDeviceDescription& Device : EnumerateVideo4LinuxDevices()) Devices.Add(MoveTemp(Device));
	}

	// The array is always allocated, also for no device, so that the caller frees it on every path.
	IMFActivate** Array = static_cast<IMFActivate**>(CoTaskMemAlloc(sizeof(IMFActivate*) * size_t(Devices.Num() > 0 ? Devices.Num() : 1)));
	if (!Array) return E_OUTOFMEMORY;
	for (int32 Index = 0; Index < Devices.Num(); ++Index) Array[Index] = new FCaptureActivate(Devices[Index]);
	*Sources = Array;
	*Count = UINT32(Devices.Num());
	return S_OK;
}

HRESULT MFCreateSourceReaderFromMediaSource(IMFMediaSource* MediaSource, IMFAttributes* Attributes, IMFSourceReader** SourceReader)
{
	if (!MediaSource || !SourceReader) return E_POINTER;
	*SourceReader = nullptr;
	// The reader needs the concrete class for its description and ApplyType, so another
	// implementation of IMFMediaSource is refused.
	FCaptureMediaSource* Source = dynamic_cast<FCaptureMediaSource*>(MediaSource);
	if (!Source) return E_INVALIDARG;
	if (Source->IsShutDown()) return MF_E_SHUTDOWN;
	if (Source->GetDescription().Device.bSourceReaderFails) return E_FAIL;
	// Only a reader made without attributes shuts its source down when released (the stand-in reads no
	// reader attribute that would change that).
	*SourceReader = new FCaptureSourceReader(Source, Attributes == nullptr);
	return S_OK;
}

// Duplicates are kept, and devices are enumerated in the order they were added. Activation objects
// made earlier do not see the new device.
void FMFCaptureDevices::AddVirtualDevice(const FMFVirtualCaptureDevice& Device)
{
	std::lock_guard<std::mutex> Lock(Registry().Mutex);
	Registry().VirtualDevices.Add(Device);
}

void FMFCaptureDevices::ClearVirtualDevices()
{
	std::lock_guard<std::mutex> Lock(Registry().Mutex);
	Registry().VirtualDevices.Reset();
}

void FMFCaptureDevices::SetSystemDevicesEnabled(bool bEnabled)
{
	std::lock_guard<std::mutex> Lock(Registry().Mutex);
	Registry().bSystemDevicesEnabled = bEnabled;
}

void FMFCaptureDevices::SetEnumerationFails(bool bFails)
{
	std::lock_guard<std::mutex> Lock(Registry().Mutex);
	Registry().bEnumerationFails = bFails;
}

// Returns a copy made under the lock, so the caller can go through it while readers add more
// entries.
TArray<FMFCurrentTypeChange> FMFCaptureDevices::GetCurrentTypeChanges()
{
	std::lock_guard<std::mutex> Lock(Registry().Mutex);
	return Registry().Changes;
}

int32 FMFCaptureDevices::GetNumActiveSources() { return GActiveSources.load(); }

// Leaves GActiveSources alone: sources that are still open keep counting until they are shut down,
// so a leaked source shows up after a reset as well.
void FMFCaptureDevices::Reset()
{
	std::lock_guard<std::mutex> Lock(Registry().Mutex);
	Registry().VirtualDevices.Reset();
	Registry().Changes.Reset();
	Registry().bSystemDevicesEnabled = true;
	Registry().bEnumerationFails = false;
}
