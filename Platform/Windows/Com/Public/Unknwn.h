// IUnknown and the COM runtime: object creation by class id, task memory, GUID strings.
#pragma once

#include "WindowsTypes.h"

#include <atomic>
#include <functional>
#include <tuple>
#include <type_traits>

struct IUnknown
{
	virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) = 0;
	virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
	virtual ULONG STDMETHODCALLTYPE Release() = 0;
	template <typename Q>
	HRESULT QueryInterface(Q** Object) { return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(Object)); }
protected:
	virtual ~IUnknown() = default;
};
ZORVA_COM_INTERFACE_ID(IUnknown, {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}})
constexpr IID IID_IUnknown = __uuidof(IUnknown);

// Reference counting and QueryInterface for a stand-in object that implements the interfaces listed.
template <typename... Interfaces>
class TComObject : public Interfaces...
{
public:
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
	{
		if (!Object) return E_POINTER;
		*Object = nullptr;
		if (Riid == IID_IUnknown)
		{
			*Object = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
		}
		else
		{
			(TryInterface<Interfaces>(Riid, Object), ...);
		}
		if (!*Object) return E_NOINTERFACE;
		AddRef();
		return S_OK;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return ++RefCount; }
	ULONG STDMETHODCALLTYPE Release() override
	{
		const ULONG Left = --RefCount;
		if (Left == 0) delete this;
		return Left;
	}
	// Live stand-in COM objects of every kind (test seam: all released at the end of an operation).
	static int32 NumLiveObjects();

protected:
	TComObject() { ++LiveObjectsCounter(); }
	~TComObject() override { --LiveObjectsCounter(); }

private:
	using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;
	template <typename I>
	void TryInterface(REFIID Riid, void** Object)
	{
		if (!*Object) MatchInterface<I>(static_cast<I*>(this), Riid, Object);
	}
	// An interface also answers for the interfaces it derives from (declared as FComBase).
	template <typename I>
	static void MatchInterface(I* Self, REFIID Riid, void** Object)
	{
		if (Riid == __uuidof(I))
		{
			*Object = Self;
			return;
		}
		if constexpr (requires { typename I::FComBase; })
		{
			using Base = typename I::FComBase;
			if constexpr (!std::is_same_v<Base, IUnknown>) MatchInterface<Base>(static_cast<Base*>(Self), Riid, Object);
		}
	}
	std::atomic<ULONG> RefCount{1};
	static std::atomic<int32>& LiveObjectsCounter();
};

std::atomic<int32>& ComLiveObjects();
template <typename... Interfaces>
std::atomic<int32>& TComObject<Interfaces...>::LiveObjectsCounter() { return ComLiveObjects(); }
template <typename... Interfaces>
int32 TComObject<Interfaces...>::NumLiveObjects() { return ComLiveObjects().load(); }
inline int32 GetLiveComObjectCount() { return ComLiveObjects().load(); }

enum COINIT { COINIT_MULTITHREADED = 0x0, COINIT_APARTMENTTHREADED = 0x2, COINIT_DISABLE_OLE1DDE = 0x4, COINIT_SPEED_OVER_MEMORY = 0x8 };
enum CLSCTX { CLSCTX_INPROC_SERVER = 0x1, CLSCTX_INPROC_HANDLER = 0x2, CLSCTX_LOCAL_SERVER = 0x4, CLSCTX_ALL = 0x17 };

HRESULT CoInitializeEx(void* Reserved, DWORD CoInit);
HRESULT CoInitialize(void* Reserved);
void CoUninitialize();
// Creates the object registered under the class id and asks it for the interface.
HRESULT CoCreateInstance(REFCLSID Rclsid, IUnknown* Outer, DWORD ClsContext, REFIID Riid, void** Object);
void* CoTaskMemAlloc(size_t Bytes);
void CoTaskMemFree(void* Memory);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", in memory from CoTaskMemAlloc.
HRESULT StringFromIID(REFIID Riid, LPOLESTR* Out);
HRESULT StringFromCLSID(REFCLSID Rclsid, LPOLESTR* Out);
int StringFromGUID2(REFGUID Guid, LPOLESTR Buffer, int MaxChars);

// Stand-in registry of creatable classes, filled by the areas that provide them (dialogs, ...).
struct FComClassRegistry
{
	using FFactory = std::function<IUnknown*()>;
	static void Register(REFCLSID Clsid, FFactory Factory);
	static void Unregister(REFCLSID Clsid);
};
// Test seams: the balance of CoInitialize calls and of CoTaskMem blocks.
int32 GetComInitializeCount();
int32 GetCoTaskMemBlocksInUse();
