// A weak reference to an object: the object's index and serial number. Reads null once the object is
// destroyed or marked as garbage.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

// Holds only a pair of numbers, so it does not keep its target alive, and Get can turn null
// between two calls. Serial number zero stands for null.
struct COREUOBJECT_API FWeakObjectPtr
{
	FWeakObjectPtr() = default;
	FWeakObjectPtr(const UObject* Object) { *this = Object; }
	FWeakObjectPtr& operator=(const UObject* Object);
	UObject* Get(bool bEvenIfGarbage = false) const;
	bool IsValid(bool bEvenIfGarbage = false) const { return Get(bEvenIfGarbage) != nullptr; }
	// True only when a target was set and cannot be found even as garbage; an object merely marked
	// as garbage is not stale yet.
	bool IsStale() const { return ObjectSerialNumber != 0 && !IsValid(true); }
	bool IsExplicitlyNull() const { return ObjectSerialNumber == 0; }
	void Reset() { ObjectIndex = 0; ObjectSerialNumber = 0; }
	bool operator==(const FWeakObjectPtr& O) const { return ObjectIndex == O.ObjectIndex && ObjectSerialNumber == O.ObjectSerialNumber; }
	bool operator!=(const FWeakObjectPtr& O) const { return !(*this == O); }
	// Index in the high half, serial in the low: index 5 and serial 7 give 0x0000000500000007. The
	// casts through uint32 keep a negative serial's sign bits out of the index half.
	uint64 Pack() const { return (uint64(uint32(ObjectIndex)) << 32) | uint32(ObjectSerialNumber); }
	static FWeakObjectPtr Unpack(uint64 Packed)
	{
		FWeakObjectPtr P;
		P.ObjectIndex = int32(Packed >> 32);
		P.ObjectSerialNumber = int32(Packed & 0xffffffffu);
		return P;
	}
private:
	int32 ObjectIndex = 0;
	int32 ObjectSerialNumber = 0;
};

template <typename T>
struct TWeakObjectPtr
{
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	// The cast compiles with T only forward declared, but adjusts no address, so the UObject part
	// must lie at the start of T.
	TWeakObjectPtr(const T* Object) : Weak(reinterpret_cast<const UObject*>(Object)) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.GetWeak()) {}
	TWeakObjectPtr& operator=(const T* Object) { Weak = reinterpret_cast<const UObject*>(Object); return *this; }
	T* Get(bool bEvenIfGarbage = false) const { return reinterpret_cast<T*>(Weak.Get(bEvenIfGarbage)); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	bool IsValid(bool bEvenIfGarbage = false) const { return Weak.IsValid(bEvenIfGarbage); }
	bool IsStale() const { return Weak.IsStale(); }
	bool IsExplicitlyNull() const { return Weak.IsExplicitlyNull(); }
	explicit operator bool() const { return IsValid(); }
	void Reset() { Weak.Reset(); }
	bool operator==(const TWeakObjectPtr& O) const { return Weak == O.Weak; }
	bool operator!=(const TWeakObjectPtr& O) const { return Weak != O.Weak; }
	// Garbage still counts here, so a marked object equals its own pointer, and a stale reference
	// equals nullptr.
	bool operator==(const T* O) const { return Get(true) == O; }
	const FWeakObjectPtr& GetWeak() const { return Weak; }
private:
	FWeakObjectPtr Weak;
};

// Folds to index xor serial, 5 and 7 giving 2. These are the numbers equality compares, so the
// hash does not change when the object dies.
template <typename T>
inline uint32 GetTypeHash(const TWeakObjectPtr<T>& P) { return uint32(P.GetWeak().Pack() ^ (P.GetWeak().Pack() >> 32)); }

template <typename T>
TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object) { return TWeakObjectPtr<T>(Object); }
