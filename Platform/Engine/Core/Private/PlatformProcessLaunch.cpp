// Starting and querying processes on this machine, with the engine's Windows-shaped interface: the parameters
// come as one command-line text and are split by Windows' rules, then handed to the program as an argument
// vector, never to a shell.
#include "HAL/PlatformProcess.h"
#include "Misc/ConfigCacheIni.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
std::string ToNativePath(const FString& Path)
{
	FString Native = Path;
	Native.ReplaceCharInline('\\', '/');
	return Native.ToUtf8();
}

bool HasFolderPart(const std::string& Path) { return Path.find('/') != std::string::npos; }

// Finds a bare program name on PATH, as the Windows loader searches for a module named without a folder.
std::string FindOnPath(const std::string& Name)
{
	const char* PathVar = std::getenv("PATH");
	std::string Paths = PathVar ? PathVar : "/usr/local/bin:/usr/bin:/bin";
	size_t Start = 0;
	while (Start <= Paths.size())
	{
		size_t End = Paths.find(':', Start);
		if (End == std::string::npos) End = Paths.size();
		std::string Dir = Paths.substr(Start, End - Start);
		if (Dir.empty()) Dir = ".";
		const std::string Candidate = Dir + "/" + Name;
		struct stat St;
		if (::stat(Candidate.c_str(), &St) == 0 && S_ISREG(St.st_mode) && ::access(Candidate.c_str(), X_OK) == 0) return Candidate;
		Start = End + 1;
	}
	return std::string();
}

int NicenessFor(int32 PriorityModifier)
{
	if (PriorityModifier <= -2) return 19;
	if (PriorityModifier == -1) return 10;
	if (PriorityModifier == 1) return -5;
	if (PriorityModifier >= 2) return -10;
	return 0;
}

// Spawns without a shell. Returns the child's id, or 0.
pid_t Spawn(const std::string& Program, const TArray<FString>& Arguments, bool bDetached, const std::string& WorkingDirectory)
{
	std::string Executable = Program;
	if (!HasFolderPart(Executable))
	{
		Executable = FindOnPath(Executable);
		if (Executable.empty()) return 0;
	}
	else if (Executable[0] != '/')
	{
		// Relative to this process's folder, not to the child's working folder.
		char Cwd[PATH_MAX];
		if (::getcwd(Cwd, sizeof(Cwd))) Executable = std::string(Cwd) + "/" + Executable;
	}

	std::vector<std::string> Storage;
	Storage.push_back(Program);
	for (const FString& Argument : Arguments) Storage.push_back(Argument.ToUtf8());
	std::vector<char*> Argv;
	for (std::string& S : Storage) Argv.push_back(S.data());
	Argv.push_back(nullptr);

	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	if (!WorkingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&Actions, WorkingDirectory.c_str());
	posix_spawnattr_t Attributes;
	posix_spawnattr_init(&Attributes);
	short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
	if (bDetached) Flags |= POSIX_SPAWN_SETSID;
	posix_spawnattr_setflags(&Attributes, Flags);
	sigset_t Empty, All;
	sigemptyset(&Empty);
	sigfillset(&All);
	posix_spawnattr_setsigmask(&Attributes, &Empty);
	posix_spawnattr_setsigdefault(&Attributes, &All);

	pid_t Pid = 0;
	const int Error = posix_spawn(&Pid, Executable.c_str(), &Actions, &Attributes, Argv.data(), environ);
	posix_spawnattr_destroy(&Attributes);
	posix_spawn_file_actions_destroy(&Actions);
	return Error == 0 ? Pid : 0;
}

// Waits for the child in the background and lets it go. Whoever asks about it first (IsApplicationRunning
// reaps as well) takes its status; the other finds it gone.
void ReapWhenEnded(pid_t Pid)
{
	std::thread([Pid] {
		int Status = 0;
		while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
	}).detach();
}

FString FolderOpenerProgram()
{
	FString Program;
	if (GConfig && GConfig->GetString(TEXT("PlatformProcess"), TEXT("FolderOpener"), Program, GEngineIni) && !Program.IsEmpty())
	{
		return Program;
	}
	return FString(TEXT("xdg-open"));
}
} // namespace

TArray<FString> FPlatformProcess::SplitCommandLineArguments(const FString& Parms)
{
	TArray<FString> Result;
	const int32 Len = Parms.Len();
	int32 I = 0;
	while (true)
	{
		while (I < Len && (Parms[I] == ' ' || Parms[I] == '\t')) ++I;
		if (I >= Len) break;
		FString Current;
		bool bInQuotes = false;
		while (I < Len)
		{
			const TCHAR C = Parms[I];
			if (!bInQuotes && (C == ' ' || C == '\t')) break;
			if (C == '\\')
			{
				int32 Slashes = 0;
				while (I < Len && Parms[I] == '\\')
				{
					++Slashes;
					++I;
				}
				if (I < Len && Parms[I] == '"')
				{
					// 2n backslashes before a quote are n backslashes and the quote delimits; 2n+1 make a literal quote.
					for (int32 K = 0; K < Slashes / 2; ++K) Current += TEXT("\\");
					if (Slashes % 2 == 1)
					{
						Current += TEXT("\"");
						++I;
					}
				}
				else
				{
					for (int32 K = 0; K < Slashes; ++K) Current += TEXT("\\");
				}
				continue;
			}
			if (C == '"')
			{
				if (bInQuotes && I + 1 < Len && Parms[I + 1] == '"')
				{
					// A doubled quote inside quotes is one literal quote.
					Current += TEXT("\"");
					I += 2;
					continue;
				}
				bInQuotes = !bInQuotes;
				++I;
				continue;
			}
			Current.AppendChar(C);
			++I;
		}
		Result.Add(MoveTemp(Current));
	}
	return Result;
}

FProcHandle FPlatformProcess::CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool, bool,
	uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory, void* PipeWriteChild, void* PipeReadChild)
{
	if (OutProcessID) *OutProcessID = 0;
	const FString Program = URL ? FString(URL) : FString();
	if (Program.IsEmpty() || PipeWriteChild || PipeReadChild) return FProcHandle();
	const TArray<FString> Arguments = SplitCommandLineArguments(Parms ? FString(Parms) : FString());
	const std::string WorkingDirectory = OptionalWorkingDirectory ? ToNativePath(FString(OptionalWorkingDirectory)) : std::string();
	const pid_t Pid = Spawn(ToNativePath(Program), Arguments, bLaunchDetached, WorkingDirectory);
	if (Pid <= 0) return FProcHandle();
	if (const int Nice = NicenessFor(PriorityModifier)) ::setpriority(PRIO_PROCESS, Pid, Nice);
	if (OutProcessID) *OutProcessID = uint32(Pid);
	return FProcHandle(int32(Pid));
}

void FPlatformProcess::CloseProc(FProcHandle& ProcessHandle)
{
	// Nobody can wait for the process through this handle any more: it is reaped when it ends, so that it
	// does not linger as a zombie while this program runs. Its id still reads as ended afterwards.
	if (ProcessHandle.IsValid()) ReapWhenEnded(pid_t(ProcessHandle.ProcessId));
	ProcessHandle.Reset();
}

bool FPlatformProcess::IsProcRunning(FProcHandle& ProcessHandle)
{
	return ProcessHandle.IsValid() && IsApplicationRunning(uint32(ProcessHandle.ProcessId));
}

bool FPlatformProcess::IsApplicationRunning(uint32 ProcessId)
{
	if (ProcessId == 0 || ProcessId > uint32(INT_MAX)) return false;
	const pid_t Pid = pid_t(ProcessId);
	// An ended child stays a zombie until it is waited for; reaping it here is what makes it read as ended.
	int Status = 0;
	if (::waitpid(Pid, &Status, WNOHANG) == Pid) return false;
	const std::string StatPath = "/proc/" + std::to_string(Pid) + "/stat";
	FILE* Stat = std::fopen(StatPath.c_str(), "r");
	if (!Stat) return false;
	char Buffer[512];
	const size_t Got = std::fread(Buffer, 1, sizeof(Buffer) - 1, Stat);
	std::fclose(Stat);
	Buffer[Got] = 0;
	// The state follows the parenthesised command name, which may itself hold ")".
	const char* Close = std::strrchr(Buffer, ')');
	if (!Close || Close[1] != ' ') return false;
	const char State = Close[2];
	return State != 'Z' && State != 'X' && State != 'x';
}

FString FPlatformProcess::GetApplicationName(uint32 ProcessId)
{
	if (!IsApplicationRunning(ProcessId)) return FString();
	const std::string Link = "/proc/" + std::to_string(ProcessId) + "/exe";
	char Buffer[PATH_MAX];
	const ssize_t Len = ::readlink(Link.c_str(), Buffer, sizeof(Buffer) - 1);
	return Len > 0 ? FString(std::string(Buffer, size_t(Len))) : FString();
}

void FPlatformProcess::ExploreFolder(const TCHAR* FilePath)
{
	if (!FilePath) return;
	TArray<FString> Arguments;
	Arguments.Add(FString(ToNativePath(FString(FilePath))));
	const pid_t Pid = Spawn(ToNativePath(FolderOpenerProgram()), Arguments, true, std::string());
	// Nobody asks about the browser later.
	if (Pid > 0) ReapWhenEnded(Pid);
}
