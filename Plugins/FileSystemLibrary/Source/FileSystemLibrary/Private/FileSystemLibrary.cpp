/*
 * Creates the native dialog object when the module starts, and destroys it and clears the pointer
 * at shutdown.
 */
#include "FileSystemLibrary.h"
#include "Modules/ModuleManager.h"
#include "NativeFileDialogs.h"

void FFileSystemLibraryModule::StartupModule() { FileDialogs = new FNativeFileDialogs(); }

void FFileSystemLibraryModule::ShutdownModule()
{
	delete FileDialogs;
	FileDialogs = nullptr;
}

IMPLEMENT_MODULE(FFileSystemLibraryModule, FileSystemLibrary)
