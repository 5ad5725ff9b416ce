/*
 * Turns "has it ended?" into a poll on a process descriptor, bounded by a steady-clock deadline.
 * The process and thread waits open the descriptor and pass it to a helper that polls and closes
 * it; the wait for children lists them from /proc and runs the process wait on them in turn.
 */
#include "TestProcesses.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::vector<int> ChildProcesses()
{
	std::vector<int> Children;
	std::error_code Error;
	// A thread's "children" file names just the children of that thread, so the lists of the
	// threads are joined.
	for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task", Error))
	{
		std::ifstream In(Task.path() / "children");
		for (int Pid; In >> Pid;) Children.push_back(Pid);
	}
	return Children;
}

// Polls a process descriptor until it is readable (its process or thread has ended) or Seconds have passed.
bool WaitForDescriptor(int Descriptor, double Seconds)
{
	const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	int Ready;
	do
	{
		const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now());
		pollfd Poll{Descriptor, POLLIN, 0};
		// Recomputed after EINTR so that signals do not stretch the wait, and kept at 0 or more
		// because poll takes a negative timeout as endless.
		Ready = ::poll(&Poll, 1, int(std::max<long long>(0, Left.count())));
	} while (Ready < 0 && errno == EINTR);
	::close(Descriptor);
	return Ready > 0;
}
} // namespace

bool WaitForProcessExit(int Pid, double Seconds)
{
	if (Pid <= 0) return true;
	const int Descriptor = int(::syscall(SYS_pidfd_open, Pid, 0));
	if (Descriptor < 0) return errno == ESRCH;
	return WaitForDescriptor(Descriptor, Seconds);
}

bool WaitForThreadExit(int ThreadId, double Seconds)
{
	if (ThreadId <= 0) return true;
	// PIDFD_THREAD: a descriptor for the one thread, not its whole process.
	constexpr unsigned int ThreadDescriptor = O_EXCL;
	const int Descriptor = int(::syscall(SYS_pidfd_open, ThreadId, ThreadDescriptor));
	if (Descriptor >= 0) return WaitForDescriptor(Descriptor, Seconds);
	if (errno == ESRCH) return true;
	// Without a descriptor, the thread's entry under /proc is watched until it disappears.
	const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	const std::string Task = "/proc/self/task/" + std::to_string(ThreadId);
	while (std::filesystem::exists(Task) && std::chrono::steady_clock::now() < End) std::this_thread::yield();
	return !std::filesystem::exists(Task);
}

bool WaitForChildProcessesToExit(double Seconds)
{
	// One deadline for the whole list: of 20 seconds, a first child that takes 15 leaves 5 for the
	// next.
	const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	for (const int Pid : ChildProcesses())
	{
		const double Left = std::chrono::duration<double>(End - std::chrono::steady_clock::now()).count();
		// With 0 left the child is still polled once, so one that has already ended counts.
		if (!WaitForProcessExit(Pid, Left > 0 ? Left : 0)) return false;
	}
	return true;
}
