// FModuleManager: modules compiled into the executable announce themselves at static initialisation; the
// engine loads them (creates the module object and calls StartupModule) and shuts them down in reverse order.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "Modules/ModuleInterface.h"
#include "Templates/Function.h"
#include "UObject/NameTypes.h"

class CORE_API FModuleManager
{
public:
	using FInitializeStaticallyLinkedModule = TFunction<IModuleInterface*()>;

	// The registrants below call this from constructors of static objects, whose order across
	// translation units is not fixed, so the manager must be usable before main begins.
	static FModuleManager& Get();

	void RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeStaticallyLinkedModule InInitializerDelegate);
	bool IsModuleRegistered(const FName InModuleName) const;
	TArray<FName> GetRegisteredModules() const;

	IModuleInterface* LoadModule(const FName InModuleName);
	IModuleInterface& LoadModuleChecked(const FName InModuleName);
	bool IsModuleLoaded(const FName InModuleName) const;
	IModuleInterface* GetModule(const FName InModuleName);
	bool UnloadModule(const FName InModuleName, bool bIsShutdown = false);
	// Shuts every loaded module down, the last loaded first.
	void UnloadModulesAtShutdown();
	TArray<FName> GetLoadedModules() const;

	template <typename TModuleInterface>
	static TModuleInterface* GetModulePtr(const FName ModuleName)
	{
		// The cast is unchecked: TModuleInterface must be a type that the module object really
		// has. A null module stays null.
		return static_cast<TModuleInterface*>(Get().GetModule(ModuleName));
	}
	template <typename TModuleInterface>
	static TModuleInterface& GetModuleChecked(const FName ModuleName)
	{
		IModuleInterface* Module = Get().GetModule(ModuleName);
		// Dereferencing needs a module object, so this form is for callers that know the module
		// exists; GetModulePtr suits optional ones.
		check(Module);
		return *static_cast<TModuleInterface*>(Module);
	}
	template <typename TModuleInterface>
	static TModuleInterface& LoadModuleChecked(const FName ModuleName)
	{
		// This picks the non-template member, not this function again, because TModuleInterface
		// cannot be deduced from the arguments.
		return static_cast<TModuleInterface&>(Get().LoadModuleChecked(ModuleName));
	}
	template <typename TModuleInterface>
	static TModuleInterface* LoadModulePtr(const FName ModuleName)
	{
		return static_cast<TModuleInterface*>(Get().LoadModule(ModuleName));
	}

private:
	// Ties a registered name to the function that creates its module object. Module starts as
	// null, since registration by itself creates nothing.
	struct FModuleInfo
	{
		FName Name;
		FInitializeStaticallyLinkedModule Initializer;
		IModuleInterface* Module = nullptr;
		int32 LoadOrder = 0;
	};
	// Records are stored by value, so a pointer obtained from Find can go stale when the array
	// grows.
	TArray<FModuleInfo> Modules;
	// Starts at 1, which keeps a record's initial LoadOrder of 0 distinct from the first number
	// handed out.
	int32 NextLoadOrder = 1;
	FModuleInfo* Find(FName Name);
	const FModuleInfo* Find(FName Name) const;
};

template <typename ModuleClass>
class FStaticallyLinkedModuleRegistrant
{
public:
	explicit FStaticallyLinkedModuleRegistrant(const TCHAR* InModuleName)
	{
		// Only the factory is stored here; ModuleClass is constructed when the factory is called.
		// It returns a raw pointer from new, so whoever calls it takes over the object.
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(InModuleName), [] { return new ModuleClass(); });
	}
};

// ModuleName is a bare identifier, both pasted into the variable's name and turned into text: Foo
// gives ModuleRegistrantFoo, registered as "Foo". The macro must stand at namespace scope for the
// registrant to run at static initialisation.
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	static FStaticallyLinkedModuleRegistrant<ModuleImplClass> ModuleRegistrant##ModuleName(TEXT(#ModuleName));

#define IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)

// The primary game module also hands its project's name to the engine's project-name record.
struct CORE_API FPrimaryGameModuleNameRegistrant
{
	explicit FPrimaryGameModuleNameRegistrant(const TCHAR* GameName);
};
// GameName must be a string literal, since TEXT is applied to it directly, while ModuleName stays
// a bare identifier.
#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleImplClass, ModuleName, GameName) \
	IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	static FPrimaryGameModuleNameRegistrant PrimaryGameModuleName##ModuleName(TEXT(GameName));
