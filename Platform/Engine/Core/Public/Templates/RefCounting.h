// TRefCountPtr: an intrusive reference to an object with AddRef and Release (COM objects, RHI resources).
#pragma once

#include "CoreTypes.h"

template <typename T>
class TRefCountPtr
{
public:
	TRefCountPtr() = default;
	TRefCountPtr(T* In, bool bAddRef = true) : Ptr(In) { if (Ptr && bAddRef) Ptr->AddRef(); }
	TRefCountPtr(const TRefCountPtr& O) : Ptr(O.Ptr) { if (Ptr) Ptr->AddRef(); }
	template <typename U>
	TRefCountPtr(const TRefCountPtr<U>& O) : Ptr(O.GetReference()) { if (Ptr) Ptr->AddRef(); }
	TRefCountPtr(TRefCountPtr&& O) noexcept : Ptr(O.Ptr) { O.Ptr = nullptr; }
	~TRefCountPtr() { SafeRelease(); }
	TRefCountPtr& operator=(T* In)
	{
		if (In) In->AddRef();
		T* Old = Ptr;
		Ptr = In;
		if (Old) Old->Release();
		return *this;
	}
	TRefCountPtr& operator=(const TRefCountPtr& O) { return *this = O.Ptr; }
	TRefCountPtr& operator=(TRefCountPtr&& O) noexcept
	{
		if (this != &O)
		{
			SafeRelease();
			Ptr = O.Ptr;
			O.Ptr = nullptr;
		}
		return *this;
	}
	T* operator->() const { return Ptr; }
	operator T*() const { return Ptr; }
	T* GetReference() const { return Ptr; }
	// For out-parameter creation functions: releases the old object and hands out the slot.
	T** GetInitReference() { SafeRelease(); return &Ptr; }
	bool IsValid() const { return Ptr != nullptr; }
	void SafeRelease()
	{
		if (Ptr)
		{
			T* Old = Ptr;
			Ptr = nullptr;
			Old->Release();
		}
	}
	uint32 GetRefCount() const
	{
		if (!Ptr) return 0;
		Ptr->AddRef();
		return Ptr->Release();
	}

private:
	T* Ptr = nullptr;
};

// A thread-safe intrusive count for classes that are shared by TRefCountPtr.
#include <atomic>
class FRefCountBase
{
public:
	virtual ~FRefCountBase() = default;
	uint32 AddRef() const { return ++Count; }
	uint32 Release() const
	{
		const uint32 Left = --Count;
		if (Left == 0) delete this;
		return Left;
	}
	uint32 GetRefCount() const { return Count.load(); }
private:
	mutable std::atomic<uint32> Count{0};
};
