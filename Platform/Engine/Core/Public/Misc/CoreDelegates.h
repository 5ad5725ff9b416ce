#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"

class CORE_API FCoreDelegates
{
public:
	// Broadcast on the render thread at the end of each frame the engine renders.
	static TMulticastDelegate<void()> OnEndFrameRT;
	static TMulticastDelegate<void()> OnBeginFrameRT;
	// Broadcast on the game thread.
	static TMulticastDelegate<void()> OnBeginFrame;
	static TMulticastDelegate<void()> OnEndFrame;
	static TMulticastDelegate<void()> OnPreExit;
	static TMulticastDelegate<void()> OnEnginePreExit;
};
