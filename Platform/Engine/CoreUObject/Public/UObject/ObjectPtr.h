// TObjectPtr: a reflected object reference with the layout of a plain pointer.
#pragma once

#include "CoreTypes.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <typename T>
class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* InPtr) : Ptr(InPtr) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(const TObjectPtr<U>& O) : Ptr(O.Get()) {}
	TObjectPtr& operator=(T* InPtr) { Ptr = InPtr; return *this; }
	T* Get() const { return Ptr; }
	operator T*() const { return Ptr; }
	T* operator->() const { return Ptr; }
	T& operator*() const { return *Ptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	bool operator==(const TObjectPtr& O) const { return Ptr == O.Ptr; }
	// Any pointer the held one compares with, matched exactly: a const T* parameter would need a qualification
	// conversion from T*, and the built-in comparison through operator T* would tie with it (C++20 also tries
	// each comparison with its operands reversed).
	template <typename U, typename = decltype(std::declval<T*>() == std::declval<U*>())>
	bool operator==(U* O) const { return Ptr == O; }
	bool operator==(std::nullptr_t) const { return Ptr == nullptr; }
private:
	T* Ptr = nullptr;
};
// FObjectProperty reads the member through a UObject**, so an extra field here would break it.
static_assert(sizeof(TObjectPtr<int>) == sizeof(void*), "TObjectPtr is a pointer");

template <typename T>
inline uint32 GetTypeHash(const TObjectPtr<T>& P) { return GetTypeHash(P.Get()); }
