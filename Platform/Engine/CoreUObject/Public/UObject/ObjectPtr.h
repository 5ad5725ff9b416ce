// TObjectPtr: a reflected object reference with the layout of a plain pointer.
#pragma once

#include "CoreTypes.h"

#include <cstddef>
#include <type_traits>

// Wraps one raw pointer that converts implicitly to and from T*, compares and hashes by address,
// and neither owns nor keeps alive the object.
template <typename T>
class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* InPtr) : Ptr(InPtr) {}
	// Lets TObjectPtr<Derived> become TObjectPtr<Base>; the constraint removes this overload when
	// U* does not convert to T*.
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(const TObjectPtr<U>& O) : Ptr(O.Get()) {}
	TObjectPtr& operator=(T* InPtr) { Ptr = InPtr; return *this; }
	T* Get() const { return Ptr; }
	operator T*() const { return Ptr; }
	T* operator->() const { return Ptr; }
	T& operator*() const { return *Ptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	bool operator==(const TObjectPtr& O) const { return Ptr == O.Ptr; }
	bool operator==(const T* O) const { return Ptr == O; }
	bool operator==(std::nullptr_t) const { return Ptr == nullptr; }
private:
	T* Ptr = nullptr;
};
// FObjectProperty reads the member through a UObject**, so an extra field here would break it.
static_assert(sizeof(TObjectPtr<int>) == sizeof(void*), "TObjectPtr is a pointer");

template <typename T>
inline uint32 GetTypeHash(const TObjectPtr<T>& P) { return GetTypeHash(P.Get()); }
