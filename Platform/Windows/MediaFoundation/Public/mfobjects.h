// Media Foundation's object interfaces: attribute stores, media types, buffers, samples, activation objects.
#pragma once

#include "Unknwn.h"
#include "WindowsTypes.h"

// The values follow the PROPVARIANT type tags, so an attribute's type can be used directly as a
// variant tag: 19 is VT_UI4, 31 is VT_LPWSTR and 72 is VT_CLSID. Renumbering them would break that
// match.
enum MF_ATTRIBUTE_TYPE
{
	MF_ATTRIBUTE_UINT32 = 19,
	MF_ATTRIBUTE_UINT64 = 21,
	MF_ATTRIBUTE_DOUBLE = 5,
	MF_ATTRIBUTE_GUID = 72,
	MF_ATTRIBUTE_STRING = 31,
	// A byte vector: 4113 is 0x1011, the vector flag 0x1000 plus 17 for an unsigned byte.
	MF_ATTRIBUTE_BLOB = 4113,
	MF_ATTRIBUTE_IUNKNOWN = 13,
};

// These codes have the top bit set, so the cast to the signed HRESULT makes them negative and
// FAILED() catches them.
constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = HRESULT(0xC00D36E6);
constexpr HRESULT MF_E_INVALIDTYPE = HRESULT(0xC00D36B4);
constexpr HRESULT MF_E_INVALIDMEDIATYPE = HRESULT(0xC00D36B3);
constexpr HRESULT MF_E_NO_MORE_TYPES = HRESULT(0xC00D36B9);
constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = HRESULT(0xC00D36B3 + 0x10);
constexpr HRESULT MF_E_INVALIDREQUEST = HRESULT(0xC00D36B2);
constexpr HRESULT MF_E_NOT_INITIALIZED = HRESULT(0xC00D36B6);
constexpr HRESULT MF_E_SHUTDOWN = HRESULT(0xC00D3E85);
constexpr HRESULT MF_E_BUFFERTOOSMALL = HRESULT(0xC00D36B1);
constexpr HRESULT MF_E_UNSUPPORTED_D3D_TYPE = HRESULT(0xC00D6D76);
constexpr HRESULT MF_E_TOPO_CODEC_NOT_FOUND = HRESULT(0xC00D5214);
constexpr HRESULT MF_E_HW_MFT_FAILED_START_STREAMING = HRESULT(0xC00D3704);

// A store of typed values keyed by GUID, and the base of media types, samples and activation
// objects, which are therefore configured through the same setters. Values are not converted
// between types: reading a UINT32 item as UINT64 gives MF_E_INVALIDTYPE, while an unset key gives
// MF_E_ATTRIBUTENOTFOUND. The declaration order fixes the vtable layout, so inserting or moving a
// method changes the binary interface of the derived interfaces too.
struct IMFAttributes : IUnknown
{
	using FComBase = IUnknown;
	virtual HRESULT STDMETHODCALLTYPE GetItemType(REFGUID Key, MF_ATTRIBUTE_TYPE* Type) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID Key, UINT32* Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID Key, UINT64* Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetDouble(REFGUID Key, double* Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetGUID(REFGUID Key, GUID* Value) = 0;
	// The length leaves out the terminating null: "Camera" reports 6, so the buffer for GetString
	// needs room for 7 characters.
	virtual HRESULT STDMETHODCALLTYPE GetStringLength(REFGUID Key, UINT32* Length) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetString(REFGUID Key, LPWSTR Buffer, UINT32 BufferSize, UINT32* Length) = 0;
	// The string in memory from CoTaskMemAlloc, which the caller frees with CoTaskMemFree.
	virtual HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID Key, LPWSTR* Value, UINT32* Length) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetBlobSize(REFGUID Key, UINT32* BlobSize) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetBlob(REFGUID Key, UINT8* Buffer, UINT32 BufferSize, UINT32* BlobSize) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetAllocatedBlob(REFGUID Key, UINT8** Buffer, UINT32* Size) = 0;
	// Hands out a new reference under the interface asked for, which the caller must release.
	virtual HRESULT STDMETHODCALLTYPE GetUnknown(REFGUID Key, REFIID Riid, void** Object) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID Key, UINT32 Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID Key, UINT64 Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetDouble(REFGUID Key, double Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID Key, REFGUID Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetString(REFGUID Key, LPCWSTR Value) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetBlob(REFGUID Key, const UINT8* Buffer, UINT32 BufferSize) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetUnknown(REFGUID Key, IUnknown* Unknown) = 0;
	virtual HRESULT STDMETHODCALLTYPE DeleteItem(REFGUID Key) = 0;
	virtual HRESULT STDMETHODCALLTYPE DeleteAllItems() = 0;
	virtual HRESULT STDMETHODCALLTYPE GetCount(UINT32* Items) = 0;
	// The key of the item at Index (items keep the order in which they were first set).
	virtual HRESULT STDMETHODCALLTYPE GetItemByIndex(UINT32 Index, GUID* Key) = 0;
	virtual HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes* Dest) = 0;
};
// The ids in this header differ only in the last digit of the first field and in the last byte, so
// a new interface needs an unused number in both.
ZORVA_COM_INTERFACE_ID(IMFAttributes, {0x5a0c0001, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x00, 0x01}})

struct IMFMediaType : IMFAttributes
{
	using FComBase = IMFAttributes;
	// Gives the value stored under MF_MT_MAJOR_TYPE, so it depends on that key having been set.
	virtual HRESULT STDMETHODCALLTYPE GetMajorType(GUID* MajorType) = 0;
	virtual HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* Compressed) = 0;
};
ZORVA_COM_INTERFACE_ID(IMFMediaType, {0x5a0c0002, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x00, 0x02}})

struct IMFMediaBuffer : IUnknown
{
	using FComBase = IUnknown;
	// Pair with Unlock, and do not use the pointer afterwards. Both length pointers may be null
	// when the caller does not need them.
	virtual HRESULT STDMETHODCALLTYPE Lock(BYTE** Buffer, DWORD* MaxLength, DWORD* CurrentLength) = 0;
	virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
	virtual HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* CurrentLength) = 0;
	// Writing through the locked pointer does not change the current length, so a producer must
	// set it after filling the buffer. More than the maximum is refused: 101 on a 100-byte buffer
	// gives E_INVALIDARG.
	virtual HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD CurrentLength) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* MaxLength) = 0;
};
ZORVA_COM_INTERFACE_ID(IMFMediaBuffer, {0x5a0c0003, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x00, 0x03}})

struct IMFSample : IMFAttributes
{
	using FComBase = IMFAttributes;
	virtual HRESULT STDMETHODCALLTYPE GetSampleFlags(DWORD* Flags) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetSampleFlags(DWORD Flags) = 0;
	// Times and durations in 100-ns units.
	virtual HRESULT STDMETHODCALLTYPE GetSampleTime(LONGLONG* Time) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetSampleTime(LONGLONG Time) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetSampleDuration(LONGLONG* Duration) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetSampleDuration(LONGLONG Duration) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetBufferCount(DWORD* Count) = 0;
	// The buffer comes back with a reference that the caller releases.
	virtual HRESULT STDMETHODCALLTYPE GetBufferByIndex(DWORD Index, IMFMediaBuffer** Buffer) = 0;
	virtual HRESULT STDMETHODCALLTYPE ConvertToContiguousBuffer(IMFMediaBuffer** Buffer) = 0;
	// The sample takes its own reference, so the caller still releases the one it holds.
	virtual HRESULT STDMETHODCALLTYPE AddBuffer(IMFMediaBuffer* Buffer) = 0;
	virtual HRESULT STDMETHODCALLTYPE RemoveAllBuffers() = 0;
	// Adds up the current lengths of the buffers, not their capacities.
	virtual HRESULT STDMETHODCALLTYPE GetTotalLength(DWORD* TotalLength) = 0;
};
ZORVA_COM_INTERFACE_ID(IMFSample, {0x5a0c0004, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x00, 0x04}})

struct IMFActivate : IMFAttributes
{
	using FComBase = IMFAttributes;
	// The activation object keeps a hold on what it creates, so releasing the returned pointer
	// alone does not end the object's life.
	virtual HRESULT STDMETHODCALLTYPE ActivateObject(REFIID Riid, void** Object) = 0;
	virtual HRESULT STDMETHODCALLTYPE ShutdownObject() = 0;
	virtual HRESULT STDMETHODCALLTYPE DetachObject() = 0;
};
ZORVA_COM_INTERFACE_ID(IMFActivate, {0x5a0c0005, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x00, 0x05}})
