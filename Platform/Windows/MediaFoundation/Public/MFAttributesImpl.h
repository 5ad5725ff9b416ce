// The stand-in's attribute store: typed values under GUID keys, kept in the order they were first set. Every
// Media Foundation object of the stand-in that is an attribute store (media types, samples, activation objects,
// plain stores) derives from it.
#pragma once

#include "mfobjects.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Gives a COM interface derived from IMFAttributes a working store by implementing its attribute
// methods over one vector of typed items. Setters build an FItem and hand it to Set, which
// replaces or appends it. Value getters go through Lookup, which finds the key by linear search
// and insists on the exact stored type, with no conversion between types. One recursive mutex
// guards the vector, so a thread already inside a method may enter another. The pointers that Find
// and Lookup return are valid only while that lock is held and the vector is unchanged.
template <typename Base>
class TMFAttributesImpl : public Base
{
public:
	// A null Type turns this into a pure presence test, since the result code alone tells whether
	// the key exists.
	HRESULT STDMETHODCALLTYPE GetItemType(REFGUID Key, MF_ATTRIBUTE_TYPE* Type) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = Find(Key);
		if (!Item) return MF_E_ATTRIBUTENOTFOUND;
		if (Type) *Type = Item->Type;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID Key, UINT32* Value) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		// Lookup checks the type tag first, so a value stored with SetUINT64 gives
		// MF_E_INVALIDTYPE here even if it would fit in 32 bits. The narrowing below therefore
		// loses nothing.
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_UINT32, Value, Item); FAILED(Hr)) return Hr;
		*Value = UINT32(Item->U64);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID Key, UINT64* Value) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_UINT64, Value, Item); FAILED(Hr)) return Hr;
		*Value = Item->U64;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetDouble(REFGUID Key, double* Value) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_DOUBLE, Value, Item); FAILED(Hr)) return Hr;
		*Value = Item->Double;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetGUID(REFGUID Key, GUID* Value) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_GUID, Value, Item); FAILED(Hr)) return Hr;
		*Value = Item->Guid;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetStringLength(REFGUID Key, UINT32* Length) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_STRING, Item); FAILED(Hr)) return Hr;
		// The length leaves out the terminator: "abc" reports 3, while GetString needs a buffer of
		// 4 characters.
		if (Length) *Length = UINT32(Item->String.size());
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetString(REFGUID Key, LPWSTR Buffer, UINT32 BufferSize, UINT32* Length) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_STRING, Item); FAILED(Hr)) return Hr;
		// Nothing is written when the buffer is too small, neither a truncated string nor the
		// length. A caller learns the size from GetStringLength.
		if (!Buffer || BufferSize < Item->String.size() + 1) return HRESULT_FROM_WIN32(122); // buffer too small
		std::memcpy(Buffer, Item->String.c_str(), (Item->String.size() + 1) * sizeof(WCHAR));
		if (Length) *Length = UINT32(Item->String.size());
		return S_OK;
	}
	// The caller owns the returned copy and frees it with CoTaskMemFree. It stays valid after the
	// item is changed or deleted.
	HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID Key, LPWSTR* Value, UINT32* Length) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_STRING, Value, Item); FAILED(Hr)) return Hr;
		const size_t Bytes = (Item->String.size() + 1) * sizeof(WCHAR);
		*Value = static_cast<LPWSTR>(CoTaskMemAlloc(Bytes));
		if (!*Value) return E_OUTOFMEMORY;
		std::memcpy(*Value, Item->String.c_str(), Bytes);
		if (Length) *Length = UINT32(Item->String.size());
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetBlobSize(REFGUID Key, UINT32* BlobSize) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_BLOB, Item); FAILED(Hr)) return Hr;
		if (BlobSize) *BlobSize = UINT32(Item->Blob.size());
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetBlob(REFGUID Key, UINT8* Buffer, UINT32 BufferSize, UINT32* BlobSize) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_BLOB, Item); FAILED(Hr)) return Hr;
		// An empty blob may be read with a null Buffer and size 0, because there is nothing to
		// copy.
		if (BufferSize < Item->Blob.size() || (!Buffer && !Item->Blob.empty())) return HRESULT_FROM_WIN32(122);
		if (!Item->Blob.empty()) std::memcpy(Buffer, Item->Blob.data(), Item->Blob.size());
		if (BlobSize) *BlobSize = UINT32(Item->Blob.size());
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetAllocatedBlob(REFGUID Key, UINT8** Buffer, UINT32* Size) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_BLOB, Buffer, Item); FAILED(Hr)) return Hr;
		*Buffer = static_cast<UINT8*>(CoTaskMemAlloc(Item->Blob.size()));
		if (!*Buffer) return E_OUTOFMEMORY;
		if (!Item->Blob.empty()) std::memcpy(*Buffer, Item->Blob.data(), Item->Blob.size());
		if (Size) *Size = UINT32(Item->Blob.size());
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetUnknown(REFGUID Key, REFIID Riid, void** Object) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const FItem* Item = nullptr;
		if (const HRESULT Hr = Lookup(Key, MF_ATTRIBUTE_IUNKNOWN, Item); FAILED(Hr)) return Hr;
		// QueryInterface hands the caller a reference of its own, separate from the store's. An
		// item stored with a null pointer still exists under its key but answers E_NOINTERFACE.
		return Item->Unknown ? Item->Unknown->QueryInterface(Riid, Object) : E_NOINTERFACE;
	}
	HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID Key, UINT32 Value) override { FItem I{Key, MF_ATTRIBUTE_UINT32}; I.U64 = Value; return Set(std::move(I)); }
	HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID Key, UINT64 Value) override { FItem I{Key, MF_ATTRIBUTE_UINT64}; I.U64 = Value; return Set(std::move(I)); }
	HRESULT STDMETHODCALLTYPE SetDouble(REFGUID Key, double Value) override { FItem I{Key, MF_ATTRIBUTE_DOUBLE}; I.Double = Value; return Set(std::move(I)); }
	HRESULT STDMETHODCALLTYPE SetGUID(REFGUID Key, REFGUID Value) override { FItem I{Key, MF_ATTRIBUTE_GUID}; I.Guid = Value; return Set(std::move(I)); }
	HRESULT STDMETHODCALLTYPE SetString(REFGUID Key, LPCWSTR Value) override
	{
		if (!Value) return E_POINTER;
		FItem I{Key, MF_ATTRIBUTE_STRING};
		I.String = Value;
		return Set(std::move(I));
	}
	HRESULT STDMETHODCALLTYPE SetBlob(REFGUID Key, const UINT8* Buffer, UINT32 BufferSize) override
	{
		// Null is accepted only together with size 0, which stores an empty blob.
		if (!Buffer && BufferSize) return E_POINTER;
		FItem I{Key, MF_ATTRIBUTE_BLOB};
		I.Blob.assign(Buffer, Buffer + BufferSize);
		return Set(std::move(I));
	}
	HRESULT STDMETHODCALLTYPE SetUnknown(REFGUID Key, IUnknown* Unknown) override
	{
		FItem I{Key, MF_ATTRIBUTE_IUNKNOWN};
		I.Unknown = Unknown;
		// The store takes its reference before Set releases the old item. Setting the same object
		// again under its key thus cannot drop its last reference in between.
		if (Unknown) Unknown->AddRef();
		return Set(std::move(I));
	}
	// Deleting a key that is not there also succeeds. Later items move down one place, so indexes
	// used with GetItemByIndex shift.
	HRESULT STDMETHODCALLTYPE DeleteItem(REFGUID Key) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		for (size_t I = 0; I < Items.size(); ++I)
		{
			if (Items[I].Key == Key)
			{
				Items[I].ReleaseUnknown();
				Items.erase(Items.begin() + I);
				return S_OK;
			}
		}
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE DeleteAllItems() override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// Clearing the vector alone would leak the references, because FItem has no destructor
		// that releases Unknown.
		for (FItem& Item : Items) Item.ReleaseUnknown();
		Items.clear();
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetCount(UINT32* Count) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		if (!Count) return E_POINTER;
		*Count = UINT32(Items.size());
		return S_OK;
	}
	// Together with GetCount this walks the store. The lock is released between calls, so another
	// thread may change the indexes during such a walk.
	HRESULT STDMETHODCALLTYPE GetItemByIndex(UINT32 Index, GUID* Key) override
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		if (Index >= Items.size()) return E_INVALIDARG;
		if (Key) *Key = Items[Index].Key;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes* Dest) override
	{
		if (!Dest) return E_POINTER;
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// The destination is emptied first, so the copy replaces its contents and does not merge
		// with them.
		Dest->DeleteAllItems();
		for (const FItem& Item : Items)
		{
			switch (Item.Type)
			{
			case MF_ATTRIBUTE_UINT32: Dest->SetUINT32(Item.Key, UINT32(Item.U64)); break;
			case MF_ATTRIBUTE_UINT64: Dest->SetUINT64(Item.Key, Item.U64); break;
			case MF_ATTRIBUTE_DOUBLE: Dest->SetDouble(Item.Key, Item.Double); break;
			case MF_ATTRIBUTE_GUID: Dest->SetGUID(Item.Key, Item.Guid); break;
			case MF_ATTRIBUTE_STRING: Dest->SetString(Item.Key, Item.String.c_str()); break;
			case MF_ATTRIBUTE_BLOB: Dest->SetBlob(Item.Key, Item.Blob.data(), UINT32(Item.Blob.size())); break;
			// This passes the pointer on without an AddRef here; holding a reference is left to
			// the destination's SetUnknown.
			case MF_ATTRIBUTE_IUNKNOWN: Dest->SetUnknown(Item.Key, Item.Unknown); break;
			}
		}
		return S_OK;
	}

	~TMFAttributesImpl() override { DeleteAllItems(); }

protected:
	// Only the field that matches Type carries the value; the others keep their defaults. Unknown
	// is an owned reference managed by hand: copying or moving an item copies the raw pointer
	// without AddRef, so exactly one of the copies may release it.
	struct FItem
	{
		GUID Key;
		MF_ATTRIBUTE_TYPE Type;
		UINT64 U64 = 0;
		double Double = 0;
		GUID Guid = GUID_NULL;
		std::u16string String;
		std::vector<UINT8> Blob;
		IUnknown* Unknown = nullptr;
		void ReleaseUnknown()
		{
			if (Unknown) Unknown->Release();
			// Clearing the pointer makes a second call harmless.
			Unknown = nullptr;
		}
	};

	// Takes over the reference in NewItem. Replacing keeps the item's place: after setting A, B
	// and A again, A is still at index 0 and the count is 2.
	HRESULT Set(FItem&& NewItem)
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		for (FItem& Item : Items)
		{
			if (Item.Key == NewItem.Key)
			{
				// The move assignment would overwrite the old pointer without releasing it, so
				// this has to come first.
				Item.ReleaseUnknown();
				Item = std::move(NewItem);
				return S_OK;
			}
		}
		Items.push_back(std::move(NewItem));
		return S_OK;
	}
	const FItem* Find(REFGUID Key) const
	{
		for (const FItem& Item : Items)
		{
			if (Item.Key == Key) return &Item;
		}
		return nullptr;
	}
	// The item under Key when it has the type asked for.
	HRESULT Lookup(REFGUID Key, MF_ATTRIBUTE_TYPE Type, const FItem*& Item) const
	{
		Item = Find(Key);
		if (!Item) return MF_E_ATTRIBUTENOTFOUND;
		// Item is set even on a type mismatch, so callers must go by the result code and not by
		// whether Item is null.
		return Item->Type == Type ? S_OK : MF_E_INVALIDTYPE;
	}
	// The same, for a getter that also needs a place to write the value to.
	template <typename OutType>
	HRESULT Lookup(REFGUID Key, MF_ATTRIBUTE_TYPE Type, OutType* Out, const FItem*& Item) const
	{
		const HRESULT Hr = Lookup(Key, Type, Item);
		// A missing key or wrong type is reported before a null output pointer, so E_POINTER means
		// that the item itself was fine.
		return FAILED(Hr) ? Hr : (Out ? S_OK : E_POINTER);
	}

	// Mutable so that const methods could lock it too. Find and Lookup do not lock; they rely on
	// the caller holding it.
	mutable std::recursive_mutex Mutex;
	std::vector<FItem> Items;
};
