#include "Zorvacast5_6C.h"
#include "Modules/ModuleManager.h"

// The project's primary game module: no start-up logic of its own; it brings the project's types to content.
IMPLEMENT_PRIMARY_GAME_MODULE(FDefaultGameModuleImpl, Zorvacast5_6C, "Zorvacast5_6C");
