// FSoftObjectPtr / TSoftObjectPtr: a weak pointer to an asset that also remembers its path, so that it can load
// the asset when it is not in memory.
#pragma once

#include "CoreMinimal.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtr.h"

struct COREUOBJECT_API FSoftObjectPtr
{
	FSoftObjectPtr() = default;
	FSoftObjectPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	FSoftObjectPtr(const UObject* Object);

	// Game thread: the object when it is in memory, else null.
	UObject* Get() const;
	// Game thread: the object, loaded synchronously on first use; the loaded object afterwards.
	UObject* LoadSynchronous() const;
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	bool IsValid() const { return Get() != nullptr; }
	bool IsPending() const { return Path.IsValid() && !IsValid(); }
	bool IsNull() const { return Path.IsNull(); }
	void Reset() { Path.Reset(); Object.Reset(); }

private:
	FSoftObjectPath Path;
	mutable TWeakObjectPtr<UObject> Object;
};

template <typename T>
struct TSoftObjectPtr
{
	TSoftObjectPtr() = default;
	TSoftObjectPtr(const FSoftObjectPath& InPath) : Ptr(InPath) {}
	TSoftObjectPtr(const T* Object) : Ptr(Object) {}
	T* Get() const { return Cast<T>(Ptr.Get()); }
	T* LoadSynchronous() const { return Cast<T>(Ptr.LoadSynchronous()); }
	const FSoftObjectPath& ToSoftObjectPath() const { return Ptr.ToSoftObjectPath(); }
	FString ToString() const { return Ptr.ToSoftObjectPath().ToString(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsNull() const { return Ptr.IsNull(); }
	bool IsPending() const { return Ptr.IsPending(); }

private:
	FSoftObjectPtr Ptr;
};
