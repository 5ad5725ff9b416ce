// Shared and weak pointers. Reference counts are atomic in both modes; the mode parameter is kept so that
// declarations read as they do in the engine.
#pragma once

#include "CoreTypes.h"

#include <memory>

// Fast has the same value as ThreadSafe, so pointers declared with either are one type.
// NotThreadSafe makes a distinct type, and the converting constructors below do not cross between
// modes.
enum class ESPMode : uint8 { NotThreadSafe, ThreadSafe, Fast = ThreadSafe };

// The default mode is given here because a default template argument may appear only once; the
// definitions of TSharedRef and TWeakPtr further down therefore omit it.
template <typename T, ESPMode Mode = ESPMode::ThreadSafe> class TSharedRef;
template <typename T, ESPMode Mode = ESPMode::ThreadSafe> class TWeakPtr;

template <typename T, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	explicit TSharedPtr(std::shared_ptr<T> In) : Ptr(std::move(In)) {}
	// Takes part only when U* converts to T*, as from derived to base, so an unrelated pointer
	// type is rejected during overload resolution and not inside the constructor body.
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedPtr<U, Mode>& Other) : Ptr(Other.GetStd()) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedRef<U, Mode>& Other) : Ptr(Other.GetStd()) {}

	T* Get() const { return Ptr.get(); }
	T* operator->() const { check(Ptr); return Ptr.get(); }
	T& operator*() const { check(Ptr); return *Ptr; }
	bool IsValid() const { return Ptr != nullptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	void Reset() { Ptr.reset(); }
	int32 GetSharedReferenceCount() const { return int32(Ptr.use_count()); }
	// An empty pointer has a count of 0 and is not unique. Weak pointers are not counted, so one
	// of them may still pin the object after this returns true.
	bool IsUnique() const { return Ptr.use_count() == 1; }
	// Going from pointer to reference takes this explicit, checked step, because the pointer may
	// be null; the opposite direction converts implicitly.
	TSharedRef<T, Mode> ToSharedRef() const { check(Ptr); return TSharedRef<T, Mode>(Ptr); }
	const std::shared_ptr<T>& GetStd() const { return Ptr; }

	template <typename U> bool operator==(const TSharedPtr<U, Mode>& O) const { return Ptr == O.GetStd(); }
	template <typename U> bool operator!=(const TSharedPtr<U, Mode>& O) const { return Ptr != O.GetStd(); }
	bool operator==(std::nullptr_t) const { return !Ptr; }
	bool operator!=(std::nullptr_t) const { return !!Ptr; }

private:
	std::shared_ptr<T> Ptr;
};

// There is no default or null constructor, and the one taking a std::shared_ptr checks it. That is
// why access here does without the null checks of TSharedPtr.
template <typename T, ESPMode Mode>
class TSharedRef
{
public:
	explicit TSharedRef(std::shared_ptr<T> In) : Ptr(std::move(In)) { check(Ptr); }
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedRef(const TSharedRef<U, Mode>& Other) : Ptr(Other.GetStd()) {}

	T* operator->() const { return Ptr.get(); }
	T& operator*() const { return *Ptr; }
	T& Get() const { return *Ptr; }
	bool IsValid() const { return true; }
	TSharedPtr<T, Mode> ToSharedPtr() const { return TSharedPtr<T, Mode>(Ptr); }
	const std::shared_ptr<T>& GetStd() const { return Ptr; }
	bool operator==(const TSharedRef& O) const { return Ptr == O.Ptr; }

private:
	std::shared_ptr<T> Ptr;
};

template <typename T, ESPMode Mode>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakPtr(const TSharedPtr<U, Mode>& Shared) : Ptr(Shared.GetStd()) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakPtr(const TSharedRef<U, Mode>& Shared) : Ptr(Shared.GetStd()) {}

	// Locking tests for life and takes a share in one atomic step. Keep the result and test that:
	// after a separate IsValid call, another thread could release the last owner before the pin.
	TSharedPtr<T, Mode> Pin() const { return TSharedPtr<T, Mode>(Ptr.lock()); }
	bool IsValid() const { return !Ptr.expired(); }
	void Reset() { Ptr.reset(); }
	// An expired or empty weak pointer pins to null, so it compares equal to a null Other.
	bool HasSameObject(const void* Other) const { return Pin().Get() == Other; }

private:
	std::weak_ptr<T> Ptr;
};

template <typename T, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedFromThis : public std::enable_shared_from_this<T>
{
public:
	// The object must already be owned by a shared pointer. Inside its constructor it is not, and
	// shared_from_this throws std::bad_weak_ptr; DoesSharedInstanceExist tests for this without
	// throwing.
	TSharedRef<T, Mode> AsShared() { return TSharedRef<T, Mode>(this->shared_from_this()); }
	TSharedRef<const T, Mode> AsShared() const { return TSharedRef<const T, Mode>(this->shared_from_this()); }
	TWeakPtr<T, Mode> AsWeak() { return TWeakPtr<T, Mode>(AsShared()); }
	bool DoesSharedInstanceExist() const { return !this->weak_from_this().expired(); }
};

// Object and counts share one allocation, so a remaining weak pointer keeps the memory, though not
// the object, alive. T's constructor must be accessible to std::make_shared; for a private one,
// the class can call new itself and use MakeShareable.
template <typename T, ESPMode Mode = ESPMode::ThreadSafe, typename... ArgsType>
TSharedRef<T, Mode> MakeShared(ArgsType&&... Args)
{
	return TSharedRef<T, Mode>(std::make_shared<T>(std::forward<ArgsType>(Args)...));
}

// Takes ownership of Object, which must come from new. Wrap a raw pointer once only: a second call
// would start an independent count and delete the object twice.
template <typename T>
TSharedPtr<T> MakeShareable(T* Object)
{
	return TSharedPtr<T>(std::shared_ptr<T>(Object));
}
// Deleter runs in place of delete when the last owner goes, for objects that did not come from
// plain new.
template <typename T, typename DeleterType>
TSharedPtr<T> MakeShareable(T* Object, DeleterType Deleter)
{
	return TSharedPtr<T>(std::shared_ptr<T>(Object, Deleter));
}

// The result shares ownership with In and raises the same count. The downcast is not checked at
// run time, so the object must really be a To.
template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> StaticCastSharedPtr(const TSharedPtr<From, Mode>& In)
{
	return TSharedPtr<To, Mode>(std::static_pointer_cast<To>(In.GetStd()));
}
template <typename To, typename From, ESPMode Mode>
TSharedRef<To, Mode> StaticCastSharedRef(const TSharedRef<From, Mode>& In)
{
	return TSharedRef<To, Mode>(std::static_pointer_cast<To>(In.GetStd()));
}
