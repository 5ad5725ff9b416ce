// Waits for processes a test has started, on the kernel's word that they have ended (a process descriptor that
// becomes readable), so that a test waits exactly as long as the process takes, within a bound.
// - WaitForProcessExit: true once process Pid has ended (an ended child not yet reaped counts) or is gone; false
//   when it still runs after Seconds.
// - WaitForChildProcessesToExit: the same for every child this process has now (the children of all its threads).
#pragma once

bool WaitForProcessExit(int Pid, double Seconds = 20.0);
bool WaitForChildProcessesToExit(double Seconds = 20.0);
