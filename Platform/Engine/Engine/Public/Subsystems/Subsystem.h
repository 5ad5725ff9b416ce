#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Subsystem.generated.h"

class FSubsystemCollectionBase;

UCLASS(Abstract)
class ENGINE_API USubsystem : public UObject
{
	GENERATED_BODY()

public:
	// Asked of the class default object before an instance is made for Outer.
	virtual bool ShouldCreateSubsystem(UObject* Outer) const { return true; }
	virtual void Initialize(FSubsystemCollectionBase& Collection) {}
	virtual void Deinitialize() {}
};

UCLASS(Abstract)
class ENGINE_API UDynamicSubsystem : public USubsystem
{
	GENERATED_BODY()
};

// The subsystems of one outer (the engine): one instance of each non-abstract subclass of the base class
// whose default object agrees to be created.
class ENGINE_API FSubsystemCollectionBase
{
public:
	explicit FSubsystemCollectionBase(UClass* InBaseType) : BaseType(InBaseType) {}
	virtual ~FSubsystemCollectionBase() = default;
	void Initialize(UObject* NewOuter);
	void Deinitialize();
	USubsystem* GetSubsystemInternal(UClass* SubsystemClass) const;
	TArray<USubsystem*> GetSubsystems() const { return Subsystems; }
	// Makes sure a subsystem that another one depends on is initialised first.
	USubsystem* InitializeDependency(UClass* SubsystemClass);
	void AddReferencedObjects(class FReferenceCollector& Collector);

private:
	USubsystem* AddAndInitialize(UClass* SubsystemClass);
	UClass* BaseType;
	UObject* Outer = nullptr;
	TArray<USubsystem*> Subsystems;
	bool bPopulating = false;
};

template <typename TBaseType>
class FSubsystemCollection : public FSubsystemCollectionBase
{
public:
	FSubsystemCollection() : FSubsystemCollectionBase(TBaseType::StaticClass()) {}
	template <typename T>
	T* GetSubsystem() const { return static_cast<T*>(GetSubsystemInternal(T::StaticClass())); }
};
