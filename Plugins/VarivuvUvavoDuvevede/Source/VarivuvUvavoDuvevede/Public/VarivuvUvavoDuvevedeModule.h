#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

// While the module is loaded, the plug-in's library folder is on the process's DLL search path.
class FVarivuvUvavoDuvevedeModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;
};
