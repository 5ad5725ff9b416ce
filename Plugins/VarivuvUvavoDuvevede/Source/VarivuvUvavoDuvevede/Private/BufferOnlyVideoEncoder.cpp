#include "BufferOnlyVideoEncoder.h"

bool FBufferOnlyVideoEncoder::StopEncoder()
{
	bRunning.exchange(0);
	bStopping.exchange(1);
	// The thread wakes, finds nothing to run and waits again; it ends with the encoder.
	if (WakeEvent)
	{
		WakeEvent->Trigger();
	}
	ReleaseWriter();
	return true;
}
