// The render thread's end of frame hangs on the engine loop: once the game thread has ticked a frame, it enqueues
// the render thread's end of that frame (OnEndFrameRT, then the RHI's frame) and synchronises with it. A loop in
// real time may tick one frame ahead of the render thread; a loop on a driven clock waits for each frame, so
// stepped runs see every frame rendered before the next begins.
#include "LaunchEngineLoop.h"
#include "RenderingThread.h"

namespace
{
void EndRenderFrame()
{
	static FFrameEndSync FrameEndSync;
	EnqueueEndOfRenderFrame();
	FrameEndSync.Sync(GEngineLoop.AllowsOneFrameThreadLag());
}

struct FRenderFrameHook
{
	FRenderFrameHook() { FEngineLoop::OnRenderFrame().AddStatic(&EndRenderFrame); }
};
FRenderFrameHook GRenderFrameHook;
} // namespace
