// Starts the render thread when the engine loads its modules (unless "-onethread" asks for single-threaded
// rendering) and stops it, after running what is queued, when they are shut down.
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"

class FRenderCoreModule : public IModuleInterface
{
public:
	void StartupModule() override
	{
		if (!FParse::Param(FCommandLine::Get(), TEXT("onethread"))) StartRenderingThread();
	}
	void ShutdownModule() override { StopRenderingThread(); }
};

IMPLEMENT_MODULE(FRenderCoreModule, RenderCore)
