/*
 * Keeps a table of named modules and takes them from registration through start-up to shutdown.
 * Registering stores only a factory; the first load runs it, and later loads return the same
 * instance. A running counter stamps each load, and that stamp alone decides the listing order and
 * the reverse order used at shutdown. Unloading deletes the instance but keeps the entry, so the
 * module can be loaded again. The table is searched in sequence and is not locked here.
 */
#include "Modules/ModuleManager.h"
#include "Misc/App.h"

FModuleManager& FModuleManager::Get()
{
	static FModuleManager Manager;
	return Manager;
}

FModuleManager::FModuleInfo* FModuleManager::Find(FName Name)
{
	return Modules.FindByPredicate([&](const FModuleInfo& Info) { return Info.Name == Name; });
}

const FModuleManager::FModuleInfo* FModuleManager::Find(FName Name) const
{
	return Modules.FindByPredicate([&](const FModuleInfo& Info) { return Info.Name == Name; });
}

void FModuleManager::RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeStaticallyLinkedModule InInitializerDelegate)
{
	// Registering a name twice swaps the factory in place, so names stay unique. An instance
	// already loaded is kept; the new factory takes effect at the next load after an unload.
	if (FModuleInfo* Existing = Find(InModuleName))
	{
		Existing->Initializer = MoveTemp(InInitializerDelegate);
		return;
	}
	FModuleInfo Info;
	Info.Name = InModuleName;
	Info.Initializer = MoveTemp(InInitializerDelegate);
	Modules.Add(MoveTemp(Info));
}

bool FModuleManager::IsModuleRegistered(const FName InModuleName) const { return Find(InModuleName) != nullptr; }

TArray<FName> FModuleManager::GetRegisteredModules() const
{
	TArray<FName> Names;
	for (const FModuleInfo& Info : Modules) Names.Add(Info.Name);
	return Names;
}

IModuleInterface* FModuleManager::LoadModule(const FName InModuleName)
{
	FModuleInfo* Info = Find(InModuleName);
	if (!Info) return nullptr;
	if (!Info->Module)
	{
		// The instance is stored before StartupModule runs, so a LoadModule call for the same name
		// from inside start-up gets this instance instead of building a second one.
		Info->Module = Info->Initializer();
		Info->LoadOrder = NextLoadOrder++;
		Info->Module->StartupModule();
	}
	return Info->Module;
}

IModuleInterface& FModuleManager::LoadModuleChecked(const FName InModuleName)
{
	IModuleInterface* Module = LoadModule(InModuleName);
	check(Module);
	return *Module;
}

bool FModuleManager::IsModuleLoaded(const FName InModuleName) const
{
	const FModuleInfo* Info = Find(InModuleName);
	return Info && Info->Module;
}

IModuleInterface* FModuleManager::GetModule(const FName InModuleName)
{
	FModuleInfo* Info = Find(InModuleName);
	return Info ? Info->Module : nullptr;
}

bool FModuleManager::UnloadModule(const FName InModuleName, bool)
{
	FModuleInfo* Info = Find(InModuleName);
	if (!Info || !Info->Module) return false;
	IModuleInterface* Module = Info->Module;
	Module->PreUnloadCallback();
	Module->ShutdownModule();
	// The entry is cleared after both callbacks but before the delete: during ShutdownModule the
	// module still counts as loaded, while its destructor already finds it gone.
	Info->Module = nullptr;
	Info->LoadOrder = 0;
	delete Module;
	return true;
}

void FModuleManager::UnloadModulesAtShutdown()
{
	// Each pass searches afresh for the highest LoadOrder, because a module's shutdown may itself
	// load or unload others. With stamps 4, 7 and 9 the order is 9, 7, 4. The loop ends because
	// UnloadModule clears the entry it was given.
	for (;;)
	{
		FModuleInfo* Last = nullptr;
		for (FModuleInfo& Info : Modules)
		{
			if (Info.Module && (!Last || Info.LoadOrder > Last->LoadOrder)) Last = &Info;
		}
		if (!Last) break;
		UnloadModule(Last->Name, true);
	}
}

TArray<FName> FModuleManager::GetLoadedModules() const
{
	TArray<const FModuleInfo*> Loaded;
	for (const FModuleInfo& Info : Modules)
	{
		if (Info.Module) Loaded.Add(&Info);
	}
	Loaded.Sort([](const FModuleInfo* A, const FModuleInfo* B) { return A->LoadOrder < B->LoadOrder; });
	TArray<FName> Names;
	for (const FModuleInfo* Info : Loaded) Names.Add(Info->Name);
	return Names;
}

FPrimaryGameModuleNameRegistrant::FPrimaryGameModuleNameRegistrant(const TCHAR* GameName)
{
	FApp::SetProjectName(GameName);
}
