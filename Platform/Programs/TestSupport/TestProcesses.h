// Waits for processes and threads a test has started, on the kernel's word that they have ended (a process
// descriptor that becomes readable), so that a test waits exactly as long as they take, within a bound.
// - WaitForProcessExit: true once process Pid has ended (an ended child not yet reaped counts) or is gone; false
//   when it still runs after Seconds.
// - WaitForChildProcessesToExit: the same for every child this process has now (the children of all its threads).
// - WaitForThreadExit: the same for a thread of this process, by its id (a kernel without descriptors for single
//   threads is asked about the thread until it has gone).
#pragma once

bool WaitForProcessExit(int Pid, double Seconds = 20.0);
bool WaitForChildProcessesToExit(double Seconds = 20.0);
bool WaitForThreadExit(int ThreadId, double Seconds = 20.0);
