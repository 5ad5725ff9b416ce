// The table of live objects. Weak pointers hold an index and the slot's serial number at the time.
#pragma once

#include "UObject/Object.h"

#include <shared_mutex>

class FUObjectArray
{
public:
	struct FItem
	{
		UObject* Object = nullptr;
		int32 SerialNumber = 0;
		bool bRoot = false;
		bool bGarbage = false;
		bool bReachable = false;
	};

	static FUObjectArray& Get();
	int32 Allocate(UObject* Object);
	void Free(int32 Index);
	// Under the shared lock: the object at Index if the slot still carries Serial.
	UObject* Resolve(int32 Index, int32 Serial, bool bEvenIfGarbage) const;
	int32 GetSerialNumber(int32 Index) const;
	void SetRoot(int32 Index, bool bRoot);
	void SetGarbage(int32 Index, bool bGarbage);
	bool IsRoot(int32 Index) const;
	bool IsGarbage(int32 Index) const;
	TArray<UObject*> Snapshot() const;

	// The collector's view; game thread only, under the exclusive lock.
	mutable std::shared_mutex Mutex;
	TArray<FItem> Items;
	TArray<int32> FreeSlots;
	int32 NextSerial = 1;
};
