// The Windows base types, result codes and GUIDs that the system's Windows code uses. Wide characters are
// UTF-16, as on Windows.
#pragma once

#include "CoreTypes.h"

#include <cstring>

using BOOL = int32;
using BYTE = uint8;
using WORD = uint16;
using DWORD = uint32;
using UINT = uint32;
using UINT8 = uint8;
using UINT32 = uint32;
using UINT64 = uint64;
using INT32 = int32;
using INT64 = int64;
using LONG = int32;
using ULONG = uint32;
using LONGLONG = int64;
using ULONGLONG = uint64;
using SHORT = int16;
using USHORT = uint16;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using PWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;
using LPOLESTR = WCHAR*;
using LPVOID = void*;
using HANDLE = void*;
using HWND = struct HWND__*;
using HINSTANCE = struct HINSTANCE__*;
using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using HRESULT = int32;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define WINAPI
#define STDMETHODCALLTYPE
#define STDAPI extern "C++" HRESULT
#define MAX_PATH 260

constexpr HRESULT S_OK = 0;
// A success code that is not S_OK: SUCCEEDED(S_FALSE) is true, so a caller that cares about the
// difference has to compare with S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_ABORT = HRESULT(0x80004004);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0);
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106);
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;

constexpr HRESULT HRESULT_FROM_WIN32(DWORD Code)
{
	// Puts the low 16 bits of the code under facility 7 with the failure bit set: ERROR_CANCELLED,
	// 1223 or 0x4C7, becomes 0x800704C7. Zero is kept apart because it would otherwise turn into
	// the failure 0x80070000.
	return Code == 0 ? S_OK : HRESULT((Code & 0x0000FFFF) | (7 << 16) | 0x80000000);
}
// The failure bit is the sign bit of the 32-bit HRESULT, so the sign alone decides.
constexpr bool SUCCEEDED(HRESULT Hr) { return Hr >= 0; }
constexpr bool FAILED(HRESULT Hr) { return Hr < 0; }

// The fields fill 4 + 2 + 2 + 8 = 16 bytes with no padding, which the memcmp comparisons depend
// on.
struct GUID
{
	uint32 Data1;
	uint16 Data2;
	uint16 Data3;
	uint8 Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& A, const GUID& B) { return std::memcmp(&A, &B, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& A, const GUID& B) { return !(A == B); }
inline bool IsEqualGUID(REFGUID A, REFGUID B) { return A == B; }
inline bool IsEqualIID(REFIID A, REFIID B) { return A == B; }
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// The interface id of a COM interface type, for __uuidof and IID_PPV_ARGS.
template <typename Interface>
struct TComInterfaceId;

// Variadic because the commas inside the braces of the id would split it into several macro
// arguments.
#define ZORVA_COM_INTERFACE_ID(Interface, ...) \
	template <> struct TComInterfaceId<Interface> { static constexpr GUID Value = __VA_ARGS__; };

// TComInterfaceId has no general definition, so an interface without an id of its own stops the
// build here.
#define __uuidof(Interface) (TComInterfaceId<Interface>::Value)
// Takes the address of an interface pointer and removes both pointer levels from its type to find
// the id, so that the id and the pointer type cannot disagree.
#define IID_PPV_ARGS(PPType) \
	TComInterfaceId<std::remove_pointer_t<std::remove_pointer_t<decltype(PPType)>>>::Value, reinterpret_cast<void**>(PPType)
