// The writer's encoding runs behind the renderer. On the machines the recorder is built for, H.264 encoding is the
// GPU's encoder block and never takes a CPU core from rendering; here libx264 does it on the CPU, in bursts of up
// to eight threads. At the same priority those bursts pre-empt the scene renderer's workers in the middle of a
// frame, the game misses its slot and a recording's frames come a game tick late. One step lower, the encoder takes
// the time the renderer leaves (the writer's queue absorbs the bursts), as the hardware encoder would.
#pragma once

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Lowers the calling thread's scheduling priority (its nice value) by a few steps. Threads it starts afterwards
// inherit the lower priority; lowering needs no privilege.
inline void LowerThisThreadsPriorityForEncoding()
{
	constexpr int Steps = 5;
	const id_t Thread = id_t(syscall(SYS_gettid));
	errno = 0;
	const int Current = getpriority(PRIO_PROCESS, Thread);
	if (errno != 0) return;
	setpriority(PRIO_PROCESS, Thread, Current + Steps > 19 ? 19 : Current + Steps);
}
