// The dialog functions: each asks the module's dialog object and writes its outputs only on success.
#include "FileSystemLibraryBPLibrary.h"
#include "FileSystemLibrary.h"
#include "Modules/ModuleManager.h"
#include "NativeFileDialogs.h"

namespace
{
// Looked up on each call and not cached, because the dialog object lives only between the module's
// start-up and shut-down; outside that span this gives null, which the callers turn into false.
INativeFileDialogs* GetDialogs()
{
	FFileSystemLibraryModule* Module = static_cast<FFileSystemLibraryModule*>(FModuleManager::Get().GetModule(FName(TEXT("FileSystemLibrary"))));
	return Module ? Module->FileDialogs : nullptr;
}

// Every non-empty folder with a trailing "/".
TArray<FString> FinishFolders(const TArray<FString>& Folders)
{
	TArray<FString> Finished;
	for (const FString& Folder : Folders)
	{
		// An empty entry would become "/", the root, so it is dropped before the separator is
		// added; "Saved/Maps" becomes "Saved/Maps/" and "Saved/" stays as it is.
		if (Folder.IsEmpty()) continue;
		Finished.Add(Folder.EndsWith(TEXT("/")) ? Folder : Folder + TEXT("/"));
	}
	return Finished;
}
} // namespace

bool UFileSystemLibraryBPLibrary::OpenFileSelectDialog(FString& FilePath, FString DialogTitle, FString DefaultPath, FString FileTypes)
{
	INativeFileDialogs* Dialogs = GetDialogs();
	if (!Dialogs) return false;
	// The choice goes to a local array first, so a cancelled dialog leaves FilePath as the caller
	// had it.
	TArray<FString> Chosen;
	if (!Dialogs->ShowOpenFileDialog(DialogTitle, DefaultPath, FileTypes, false, Chosen) || Chosen.Num() == 0) return false;
	FilePath = Chosen[0];
	return true;
}

bool UFileSystemLibraryBPLibrary::OpenFileMultiSelectDialog(TArray<FString>& FilePaths, FString DialogTitle, FString DefaultPath, bool AllowMultiSelect,
	FString FileTypes)
{
	INativeFileDialogs* Dialogs = GetDialogs();
	if (!Dialogs) return false;
	return Dialogs->ShowOpenFileDialog(DialogTitle, DefaultPath, FileTypes, AllowMultiSelect, FilePaths) && FilePaths.Num() > 0;
}

bool UFileSystemLibraryBPLibrary::OpenSaveFileDialog(FString& SaveToPath, FString DialogTitle, FString DefaultPath, FString DefaultFileName,
	FString FileTypes)
{
	INativeFileDialogs* Dialogs = GetDialogs();
	if (!Dialogs) return false;
	TArray<FString> Chosen;
	// An empty first path counts as no choice, so SaveToPath is not overwritten with an empty
	// string.
	if (!Dialogs->ShowSaveFileDialog(DialogTitle, DefaultPath, DefaultFileName, FileTypes, false, Chosen) || Chosen.Num() == 0 || Chosen[0].IsEmpty())
	{
		return false;
	}
	SaveToPath = Chosen[0];
	return true;
}

bool UFileSystemLibraryBPLibrary::OpenFolderSelectDialog(FString& FolderPath, FString DialogTitle, FString DefaultPath)
{
	INativeFileDialogs* Dialogs = GetDialogs();
	if (!Dialogs) return false;
	TArray<FString> Chosen;
	// The result can go unread: a cancelled or failed dialog adds nothing to Chosen, so Finished
	// stays empty and the call fails below.
	Dialogs->ShowFolderDialog(DialogTitle, DefaultPath, true, Chosen);
	const TArray<FString> Finished = FinishFolders(Chosen);
	if (Finished.Num() == 0) return false;
	FolderPath = Finished[0];
	return true;
}

bool UFileSystemLibraryBPLibrary::OpenFolderMultiSelectDialog(TArray<FString>& Directories, FString DialogTitle, FString DefaultPath)
{
	INativeFileDialogs* Dialogs = GetDialogs();
	if (!Dialogs) return false;
	TArray<FString> Chosen;
	const bool bShown = Dialogs->ShowFolderDialog(DialogTitle, DefaultPath, true, Chosen);
	Directories.Append(FinishFolders(Chosen));
	// The count alone is not enough, since Directories may hold entries from before the call that
	// would make a cancelled dialog look like a success.
	return bShown && Directories.Num() > 0;
}
