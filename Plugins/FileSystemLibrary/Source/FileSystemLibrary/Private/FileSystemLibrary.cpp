#include "FileSystemLibrary.h"
#include "Modules/ModuleManager.h"

void FFileSystemLibraryModule::StartupModule() {}

void FFileSystemLibraryModule::ShutdownModule() {}

IMPLEMENT_MODULE(FFileSystemLibraryModule, FileSystemLibrary)
