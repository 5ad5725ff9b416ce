// FGCObject: a native object that holds engine objects; it reports them to the collector so they live.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"

// Lets a native object keep engine objects alive: it derives from FGCObject and hands its pointers
// to the collector in AddReferencedObjects. The collector's overloads for raw, const and
// TObjectPtr references, single or in arrays, all funnel into HandleObjectReference.
class UObject;

class COREUOBJECT_API FReferenceCollector
{
public:
	virtual ~FReferenceCollector() = default;
	virtual void HandleObjectReference(UObject*& Object) = 0;
	template <typename T>
	void AddReferencedObject(T*& Object)
	{
		// This cast adjusts no address, so UObject must sit at offset zero within T. The handler
		// gets the pointer by reference, and whatever it leaves there, null included, is written
		// back to the caller's variable.
		UObject* Ref = reinterpret_cast<UObject*>(Object);
		HandleObjectReference(Ref);
		Object = reinterpret_cast<T*>(Ref);
	}
	template <typename T>
	void AddReferencedObject(TObjectPtr<T>& Object)
	{
		T* Raw = Object.Get();
		AddReferencedObject(Raw);
		Object = Raw;
	}
	template <typename T>
	void AddReferencedObject(const T*& Object)
	{
		T* Raw = const_cast<T*>(Object);
		AddReferencedObject(Raw);
		Object = Raw;
	}
	template <typename T>
	void AddReferencedObjects(TArray<T*>& Objects)
	{
		for (T*& Object : Objects) AddReferencedObject(Object);
	}
	template <typename T>
	void AddReferencedObjects(TArray<TObjectPtr<T>>& Objects)
	{
		for (TObjectPtr<T>& Object : Objects) AddReferencedObject(Object);
	}
};

class COREUOBJECT_API FGCObject
{
public:
	FGCObject();
	virtual ~FGCObject();
	FGCObject(const FGCObject&);
	FGCObject& operator=(const FGCObject&) { return *this; }
	virtual void AddReferencedObjects(FReferenceCollector& Collector) = 0;
	virtual FString GetReferencerName() const = 0;
	static void ForEach(const TFunction<void(FGCObject*)>& Visitor);
};
