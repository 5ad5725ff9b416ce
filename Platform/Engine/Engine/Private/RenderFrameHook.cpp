// The render thread's end of frame hangs on the engine loop: once the game thread has ticked a frame, the
// render thread ends that frame (OnEndFrameRT, then the RHI's frame) before the next game frame begins.
#include "LaunchEngineLoop.h"
#include "RenderingThread.h"

namespace
{
struct FRenderFrameHook
{
	FRenderFrameHook() { FEngineLoop::OnRenderFrame().AddStatic(&FinishRenderFrame); }
};
FRenderFrameHook GRenderFrameHook;
} // namespace
