// Single-cast and multicast native delegates. Bindings to objects check that the object still lives
// before a call: shared pointers through their weak count, engine objects through the object system.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/SharedPointer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Identifies one binding, not one delegate object: copies of a delegate carry the same handle.
// Zero means no binding, so default handles are equal to each other.
class CORE_API FDelegateHandle
{
public:
	enum EGenerateNewHandleType { GenerateNewHandle };
	FDelegateHandle() = default;
	explicit FDelegateHandle(EGenerateNewHandleType) : ID(NextID()) {}
	bool IsValid() const { return ID != 0; }
	void Reset() { ID = 0; }
	bool operator==(const FDelegateHandle& O) const { return ID == O.ID; }
	bool operator!=(const FDelegateHandle& O) const { return ID != O.ID; }
	uint64 GetID() const { return ID; }
private:
	static uint64 NextID();
	uint64 ID = 0;
};

// Filled in by the object system so that delegates bound to engine objects can tell whether they still live.
struct CORE_API FDelegateObjectHooks
{
	static uint64 (*CaptureWeak)(const void* Object);
	static bool (*IsWeakAlive)(uint64 Weak);
};

namespace DelegateDetail
{
// Kept beside the callable, because std::function hides which object it was built with.
struct FBinding
{
	// Used only as an address to compare, so it may dangle once the object is gone.
	const void* Object = nullptr;          // for RemoveAll and IsBoundToObject
	std::function<bool()> IsAlive;         // empty: always alive
};
} // namespace DelegateDetail

template <typename Signature> class TDelegate;

// Each Bind method ends up in BindLambda, which stores the callable and makes a new handle; the
// object-based ones then add the object's address and, except for BindRaw, a test of whether it
// still lives. A new binding replaces the previous one.
template <typename RetType, typename... ParamTypes>
class TDelegate<RetType(ParamTypes...)>
{
public:
	using FuncType = std::function<RetType(ParamTypes...)>;

	TDelegate() = default;

	// The Create functions bind a fresh delegate and return it, so they follow the same lifetime
	// rules as the matching Bind method.
	template <typename FunctorType>
	static TDelegate CreateLambda(FunctorType&& F)
	{
		TDelegate D;
		D.BindLambda(std::forward<FunctorType>(F));
		return D;
	}
	static TDelegate CreateStatic(RetType (*F)(ParamTypes...))
	{
		TDelegate D;
		D.BindStatic(F);
		return D;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateRaw(UserClass* Obj, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindRaw(Obj, Method, Vars...);
		return D;
	}
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(const TSharedRef<UserClass, Mode>& Obj, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindSP(Obj, Method, Vars...);
		return D;
	}
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(const TSharedPtr<UserClass, Mode>& Obj, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindSP(Obj, Method, Vars...);
		return D;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateUObject(UserClass* Obj, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindUObject(Obj, Method, Vars...);
		return D;
	}
	template <typename UserClass, typename FunctorType>
	static TDelegate CreateWeakLambda(UserClass* Obj, FunctorType&& F)
	{
		TDelegate D;
		D.BindWeakLambda(Obj, std::forward<FunctorType>(F));
		return D;
	}

	template <typename FunctorType>
	void BindLambda(FunctorType&& F)
	{
		Func = FuncType(std::forward<FunctorType>(F));
		// Drops the previous binding's object and liveness test. The other Bind methods must
		// therefore fill in Binding after this call, or their data would be wiped.
		Binding = {};
		Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
	}
	// A null F leaves the std::function empty, so IsBound() is false.
	void BindStatic(RetType (*F)(ParamTypes...)) { BindLambda(F); }
	// Nothing tracks the object's life, so the owner must unbind before Obj is destroyed.
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindRaw(UserClass* Obj, MethodType Method, VarTypes... Vars)
	{
		// Vars are copied now and passed after the call's own parameters: bound with 7, Execute(3)
		// calls Method(3, 7).
		BindLambda([Obj, Method, Vars...](ParamTypes... Params) -> RetType { return (Obj->*Method)(Params..., Vars...); });
		Binding.Object = Obj;
	}
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	void BindSP(const TSharedRef<UserClass, Mode>& Obj, MethodType Method, VarTypes... Vars)
	{
		BindSP(Obj.ToSharedPtr(), Method, Vars...);
	}
	// Captures only a weak pointer, so the delegate does not keep the object alive.
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	void BindSP(const TSharedPtr<UserClass, Mode>& Obj, MethodType Method, VarTypes... Vars)
	{
		TWeakPtr<UserClass, Mode> Weak(Obj);
		BindLambda([Weak, Method, Vars...](ParamTypes... Params) -> RetType {
			// Pinning holds a shared reference for the length of the call, so the object can't be
			// destroyed by another thread halfway through.
			auto Pinned = Weak.Pin();
			// Covers an object that died after IsBound() was checked. The return type must be void
			// or have a default constructor.
			if (!Pinned) return RetType();
			return (Pinned.Get()->*Method)(Params..., Vars...);
		});
		Binding.Object = Obj.Get();
		Binding.IsAlive = [Weak] { return Weak.IsValid(); };
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindUObject(UserClass* Obj, MethodType Method, VarTypes... Vars)
	{
		// BindRaw goes first because it resets Binding; the liveness test would be lost the other
		// way round.
		BindRaw(Obj, Method, Vars...);
		BindObjectLiveness(Obj);
	}
	// Obj serves only as a lifetime guard and as the key for RemoveAll; it is not passed to the
	// functor.
	template <typename UserClass, typename FunctorType>
	void BindWeakLambda(UserClass* Obj, FunctorType&& F)
	{
		BindLambda(std::forward<FunctorType>(F));
		BindObjectLiveness(Obj);
	}

	// An empty IsAlive means there is no lifetime to test, as with lambdas, static functions and
	// raw objects.
	bool IsBound() const { return Func && (!Binding.IsAlive || Binding.IsAlive()); }
	// False once a tracked object has died, whereas GetBoundObject goes on returning the old
	// address.
	bool IsBoundToObject(const void* Obj) const { return IsBound() && Binding.Object == Obj; }
	const void* GetBoundObject() const { return Binding.Object; }
	void Unbind() { Func = nullptr; Binding = {}; Handle.Reset(); }
	void Clear() { Unbind(); }
	FDelegateHandle GetHandle() const { return Handle; }

	// The caller must know that the delegate is bound; an unbound or dead one fails the check and
	// does not return.
	RetType Execute(ParamTypes... Params) const
	{
		check(IsBound());
		return Func(Params...);
	}
	// Exists only for void signatures, since other return types would leave no value to give back
	// when nothing is bound.
	template <typename R = RetType, typename = std::enable_if_t<std::is_void_v<R>>>
	bool ExecuteIfBound(ParamTypes... Params) const
	{
		if (!IsBound()) return false;
		Func(Params...);
		return true;
	}

private:
	template <typename UserClass>
	void BindObjectLiveness(UserClass* Obj)
	{
		// The token is captured once, while Obj is still valid; later tests use the token alone
		// and do not touch Obj.
		const uint64 Weak = FDelegateObjectHooks::CaptureWeak ? FDelegateObjectHooks::CaptureWeak(Obj) : 0;
		Binding.Object = Obj;
		// Without an IsWeakAlive hook the binding counts as dead, so the callable is skipped
		// instead of run on an unknown object.
		Binding.IsAlive = [Weak] { return FDelegateObjectHooks::IsWeakAlive && FDelegateObjectHooks::IsWeakAlive(Weak); };
	}

	FuncType Func;
	DelegateDetail::FBinding Binding;
	FDelegateHandle Handle;
};

// Thread-safe: any thread may add, remove or broadcast. A binding removed while a broadcast runs on another
// thread is not called after Remove returns, unless that call had already begun.
template <typename Signature> class TMulticastDelegate;

// Holds shared entries under a mutex. Broadcast copies the list and calls outside the lock, so
// removal also sets a flag on the entry, which reaches broadcasts already walking their copy.
template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)>
{
public:
	using FDelegate = TDelegate<void(ParamTypes...)>;

	TMulticastDelegate() = default;
	TMulticastDelegate(const TMulticastDelegate& Other) { Entries = Other.Snapshot(); }
	TMulticastDelegate& operator=(const TMulticastDelegate& Other)
	{
		if (this != &Other)
		{
			// The copy is made before this object's lock is taken, so the two mutexes are not held
			// together and two threads assigning in opposite directions can't deadlock.
			auto Copy = Other.Snapshot();
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			Entries = MoveTemp(Copy);
		}
		return *this;
	}

	// An unbound delegate is not stored and gives an invalid handle. The handle is the delegate's
	// own, so adding one delegate twice makes two entries that a single Remove takes out together.
	FDelegateHandle Add(const FDelegate& Delegate)
	{
		if (!Delegate.IsBound()) return FDelegateHandle();
		// The entry is built before locking, which keeps the delegate copy out of the locked
		// section.
		auto Entry = std::make_shared<FEntry>();
		Entry->Delegate = Delegate;
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		Entries.Add(Entry);
		return Delegate.GetHandle();
	}
	template <typename FunctorType>
	FDelegateHandle AddLambda(FunctorType&& F) { return Add(FDelegate::CreateLambda(std::forward<FunctorType>(F))); }
	FDelegateHandle AddStatic(void (*F)(ParamTypes...)) { return Add(FDelegate::CreateStatic(F)); }
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddRaw(UserClass* Obj, MethodType Method, VarTypes... Vars) { return Add(FDelegate::CreateRaw(Obj, Method, Vars...)); }
	template <typename SharedType, typename MethodType, typename... VarTypes>
	FDelegateHandle AddSP(const SharedType& Obj, MethodType Method, VarTypes... Vars) { return Add(FDelegate::CreateSP(Obj, Method, Vars...)); }
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddUObject(UserClass* Obj, MethodType Method, VarTypes... Vars) { return Add(FDelegate::CreateUObject(Obj, Method, Vars...)); }
	template <typename UserClass, typename FunctorType>
	FDelegateHandle AddWeakLambda(UserClass* Obj, FunctorType&& F) { return Add(FDelegate::CreateWeakLambda(Obj, std::forward<FunctorType>(F))); }

	bool Remove(FDelegateHandle Handle)
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const int32 Removed = Entries.RemoveAll([&](const std::shared_ptr<FEntry>& E) {
			if (E->Delegate.GetHandle() != Handle) return false;
			// Taking the entry off the list does not reach snapshots that still hold it; this flag
			// does.
			E->bRemoved = true;
			return true;
		});
		return Removed > 0;
	}
	// Compares addresses without testing life, so entries of dead objects go too. A null Object
	// matches entries bound to no object, such as lambdas and static functions. Returns the number
	// removed.
	int32 RemoveAll(const void* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		return Entries.RemoveAll([&](const std::shared_ptr<FEntry>& E) {
			if (E->Delegate.GetBoundObject() != Object) return false;
			E->bRemoved = true;
			return true;
		});
	}
	void Clear()
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// Flag the entries before emptying the list, as they can't be reached from here
		// afterwards.
		for (auto& E : Entries) E->bRemoved = true;
		Entries.Empty();
	}
	// Entries whose object has died don't count, so this can be false while the list is not empty.
	bool IsBound() const
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		for (const auto& E : Entries)
		{
			if (E->Delegate.IsBound()) return true;
		}
		return false;
	}
	bool IsBoundToObject(const void* Object) const
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		for (const auto& E : Entries)
		{
			if (E->Delegate.IsBoundToObject(Object)) return true;
		}
		return false;
	}

	void Broadcast(ParamTypes... Params) const
	{
		// The snapshot's lock is released before the first call, so listeners may add or remove
		// bindings. One added during the broadcast waits for the next; if the first listener
		// removes the second, the flag makes the loop skip it.
		for (const auto& E : Snapshot())
		{
			if (!E->bRemoved.load(std::memory_order_acquire))
			{
				// Skips listeners whose object has died but leaves their entries in the list.
				// By-value parameters are copied for each listener.
				E->Delegate.ExecuteIfBound(Params...);
			}
		}
	}

private:
	// Held by shared_ptr so that an entry taken off the list stays valid for a broadcast still
	// using it.
	struct FEntry
	{
		FDelegate Delegate;
		std::atomic<bool> bRemoved{false};
	};
	TArray<std::shared_ptr<FEntry>> Snapshot() const
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		return Entries;
	}

	// Mutable so that const methods such as Broadcast can lock. It is recursive, so a thread
	// already holding it can enter another method of the same delegate.
	mutable std::recursive_mutex Mutex;
	TArray<std::shared_ptr<FEntry>> Entries;
};

// An alias only, because the ordinary multicast delegate already locks.
template <typename... ParamTypes>
using TTSMulticastDelegate = TMulticastDelegate<ParamTypes...>;

// These macros end with their own semicolon and declare a typedef, so they work at namespace or
// class scope.
#define DECLARE_DELEGATE(Name) typedef TDelegate<void()> Name;
// Arguments after T1 are accepted and dropped.
#define DECLARE_DELEGATE_OneParam(Name, T1, ...) typedef TDelegate<void(T1)> Name;
#define DECLARE_DELEGATE_TwoParams(Name, T1, T2) typedef TDelegate<void(T1, T2)> Name;
#define DECLARE_DELEGATE_ThreeParams(Name, T1, T2, T3) typedef TDelegate<void(T1, T2, T3)> Name;
#define DECLARE_DELEGATE_FourParams(Name, T1, T2, T3, T4) typedef TDelegate<void(T1, T2, T3, T4)> Name;
#define DECLARE_DELEGATE_RetVal(R, Name) typedef TDelegate<R()> Name;
#define DECLARE_DELEGATE_RetVal_OneParam(R, Name, T1) typedef TDelegate<R(T1)> Name;
#define DECLARE_DELEGATE_RetVal_TwoParams(R, Name, T1, T2) typedef TDelegate<R(T1, T2)> Name;
#define DECLARE_DELEGATE_RetVal_ThreeParams(R, Name, T1, T2, T3) typedef TDelegate<R(T1, T2, T3)> Name;
#define DECLARE_MULTICAST_DELEGATE(Name) typedef TMulticastDelegate<void()> Name;
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, T1, ...) typedef TMulticastDelegate<void(T1)> Name;
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, T1, T2) typedef TMulticastDelegate<void(T1, T2)> Name;
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, T1, T2, T3) typedef TMulticastDelegate<void(T1, T2, T3)> Name;
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, T1, T2, T3, T4) typedef TMulticastDelegate<void(T1, T2, T3, T4)> Name;
// The TS forms declare the same types as the plain multicast macros.
#define DECLARE_TS_MULTICAST_DELEGATE(Name) DECLARE_MULTICAST_DELEGATE(Name)
#define DECLARE_TS_MULTICAST_DELEGATE_OneParam(Name, T1) DECLARE_MULTICAST_DELEGATE_OneParam(Name, T1)
#define DECLARE_TS_MULTICAST_DELEGATE_TwoParams(Name, T1, T2) DECLARE_MULTICAST_DELEGATE_TwoParams(Name, T1, T2)
