#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class INativeFileDialogs;

class FFileSystemLibraryModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;

	// The dialog object: made at start-up, destroyed at shut-down.
	INativeFileDialogs* FileDialogs = nullptr;
};
