/*
 * Class factories are kept in a map by class id; CoCreateInstance looks one up, runs it and asks
 * the new object for the wanted interface. A mutex guards the map, while the counts of initialize
 * calls, task memory blocks and live objects are atomics that can be read for balance. A class has
 * to be registered before it is created, and task memory has to go back through CoTaskMemFree for
 * its count to fall.
 */
#include "Unknwn.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace
{
struct FGuidLess
{
	bool operator()(const GUID& A, const GUID& B) const { return std::memcmp(&A, &B, sizeof(GUID)) < 0; }
};
std::mutex GRegistryMutex;
std::map<GUID, FComClassRegistry::FFactory, FGuidLess>& Registry()
{
	// Made on first use, so that static objects in other files can register classes whatever the
	// order of initialization.
	static std::map<GUID, FComClassRegistry::FFactory, FGuidLess> Map;
	return Map;
}
std::atomic<int32> GInitializeCount{0};
std::atomic<int32> GTaskMemBlocks{0};
} // namespace

std::atomic<int32>& ComLiveObjects()
{
	static std::atomic<int32> Count{0};
	return Count;
}

HRESULT CoInitializeEx(void*, DWORD)
{
	++GInitializeCount;
	return S_OK;
}

HRESULT CoInitialize(void* Reserved) { return CoInitializeEx(Reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() { --GInitializeCount; }

int32 GetComInitializeCount() { return GInitializeCount.load(); }

void FComClassRegistry::Register(REFCLSID Clsid, FFactory Factory)
{
	std::lock_guard<std::mutex> Lock(GRegistryMutex);
	Registry()[Clsid] = std::move(Factory);
}

void FComClassRegistry::Unregister(REFCLSID Clsid)
{
	std::lock_guard<std::mutex> Lock(GRegistryMutex);
	Registry().erase(Clsid);
}

HRESULT CoCreateInstance(REFCLSID Rclsid, IUnknown* Outer, DWORD, REFIID Riid, void** Object)
{
	if (!Object) return E_POINTER;
	*Object = nullptr;
	if (Outer) return E_NOINTERFACE;
	// The factory is copied out and run after the lock is gone, so it may itself use the registry
	// without a deadlock.
	FComClassRegistry::FFactory Factory;
	{
		std::lock_guard<std::mutex> Lock(GRegistryMutex);
		auto Found = Registry().find(Rclsid);
		if (Found == Registry().end()) return REGDB_E_CLASSNOTREG;
		Factory = Found->second;
	}
	IUnknown* Created = Factory ? Factory() : nullptr;
	if (!Created) return E_OUTOFMEMORY;
	const HRESULT Hr = Created->QueryInterface(Riid, Object);
	// Drops the reference the object was born with: the caller's from QueryInterface remains, or
	// the object goes when the interface was refused.
	Created->Release();
	return Hr;
}

void* CoTaskMemAlloc(size_t Bytes)
{
	// malloc may return null for zero bytes, which would look like a failure.
	void* Memory = std::malloc(Bytes ? Bytes : 1);
	if (Memory) ++GTaskMemBlocks;
	return Memory;
}

void CoTaskMemFree(void* Memory)
{
	if (!Memory) return;
	--GTaskMemBlocks;
	std::free(Memory);
}

int32 GetCoTaskMemBlocksInUse() { return GTaskMemBlocks.load(); }

int StringFromGUID2(REFGUID Guid, LPOLESTR Buffer, int MaxChars)
{
	char Narrow[40];
	std::snprintf(Narrow, sizeof(Narrow), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Guid.Data1, Guid.Data2, Guid.Data3,
		Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3], Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
	// 32 digits, 4 hyphens and 2 braces make 38 characters, and the NUL makes 39.
	const int Needed = 39;
	if (!Buffer || MaxChars < Needed) return 0;
	for (int I = 0; I < Needed; ++I) Buffer[I] = WCHAR(Narrow[I]);
	return Needed;
}

HRESULT StringFromIID(REFIID Riid, LPOLESTR* Out)
{
	if (!Out) return E_INVALIDARG;
	*Out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(WCHAR)));
	if (!*Out) return E_OUTOFMEMORY;
	StringFromGUID2(Riid, *Out, 39);
	return S_OK;
}

HRESULT StringFromCLSID(REFCLSID Rclsid, LPOLESTR* Out) { return StringFromIID(Rclsid, Out); }
