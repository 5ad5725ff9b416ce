// Processes: start, query, and showing a folder in the file explorer.
#include "FileSystemLibraryBPLibrary.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "ProcessLauncher.h"

int32 FileSystemLibrary::StartProcess(const FString& PathToExecutable, const FString& Arguments, bool bLaunchDetached, bool bLaunchedHidden,
	bool bLaunchReallyHidden, int32 PriorityModifier, bool bUseWorkingDirectory, const FString& WorkingDirectory)
{
	uint32 StartedId = 0;
	// A null folder lets the new process inherit this process's working folder, and
	// WorkingDirectory is then ignored. The last two nulls leave its standard streams without
	// pipes.
	FProcHandle Handle = FPlatformProcess::CreateProc(*PathToExecutable, *Arguments, bLaunchDetached, bLaunchedHidden, bLaunchReallyHidden,
		&StartedId, PriorityModifier, bUseWorkingDirectory ? *WorkingDirectory : nullptr, nullptr, nullptr);
	// Closing the handle does not end the process, so it runs on and later queries go by its id.
	FPlatformProcess::CloseProc(Handle);
	// StartedId keeps its initial 0 when nothing was started, and that 0 becomes -1.
	return StartedId != 0 ? int32(StartedId) : -1;
}

bool UFileSystemLibraryBPLibrary::CreateProcess(FString PathToExecutable, FString Arguments, bool LaunchDetached, bool LaunchedHidden,
	bool LaunchReallyHidden, int32 PriorityModifier, bool UseWorkingDirectory, FString WorkingDirectory, int32& ProcessID)
{
	ProcessID = FileSystemLibrary::StartProcess(PathToExecutable, Arguments, LaunchDetached, LaunchedHidden, LaunchReallyHidden,
		PriorityModifier, UseWorkingDirectory, WorkingDirectory);
	return true;
}

bool UFileSystemLibraryBPLibrary::IsProcessRunning(int32 ProcessID)
{
	// The failure id -1 would turn into 4294967295 as uint32, so ids of 0 and below are answered
	// without asking the platform.
	return ProcessID > 0 && FPlatformProcess::IsApplicationRunning(uint32(ProcessID));
}

FString UFileSystemLibraryBPLibrary::GetProcessName(int32 ProcessID)
{
	return ProcessID > 0 ? FPlatformProcess::GetApplicationName(uint32(ProcessID)) : FString();
}

void UFileSystemLibraryBPLibrary::OpenDirectory(FString Path)
{
	if (!FPlatformFileManager::Get().GetPlatformFile().DirectoryExists(*Path)) return;
	FString Folder = Path;
	// Windows Explorer expects backslashes: "C:/Saved/Logs" is passed on as "C:\Saved\Logs".
	Folder.ReplaceCharInline('/', '\\');
	FPlatformProcess::ExploreFolder(*Folder);
}
