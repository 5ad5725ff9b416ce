/*
 * Shows the Windows shell's open, save and folder dialogs and turns the chosen items into path
 * strings. The open and save calls share one routine, which creates the COM dialog, configures it,
 * shows it and reads the result; the folder call follows the same order by itself. Options, title,
 * folder and filters must be set before the dialog is shown, since showing it blocks until the
 * user closes it. COM must already be initialised on the calling thread, or creating the dialog
 * fails and the call returns false. Results are appended to the caller's array, and each COM
 * object obtained is released here.
 */
#include "NativeFileDialogs.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "FileTypeFilters.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Widgets/SWindow.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <shobjidl.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
// The game window becomes the dialog's owner, which keeps the dialog in front of it and disables
// it meanwhile. Without an engine, viewport or window the result is null, and the dialog opens
// without an owner.
HWND GetOwnerWindow()
{
	if (!GEngine || !GEngine->GameViewport) return nullptr;
	const TSharedPtr<SWindow> Window = GEngine->GameViewport->GetWindow();
	if (!Window.IsValid()) return nullptr;
	const TSharedPtr<FGenericWindow> NativeWindow = Window->GetNativeWindow();
	return NativeWindow.IsValid() ? static_cast<HWND>(NativeWindow->GetOSWindowHandle()) : nullptr;
}

// The dialog opens in DefaultPath whatever folder it used last; a path the shell cannot parse is left out.
void SetDefaultFolder(IFileDialog* Dialog, const FString& DefaultPath)
{
	if (DefaultPath.IsEmpty()) return;
	// The shell parses only absolute paths with backslashes, so a relative or "/"-separated path
	// is converted first.
	FString Folder = FPaths::ConvertRelativePathToFull(DefaultPath);
	Folder.ReplaceCharInline('/', '\\');
	IShellItem* Item = nullptr;
	if (SUCCEEDED(SHCreateItemFromParsingName(*Folder, nullptr, IID_PPV_ARGS(&Item))))
	{
		Dialog->SetFolder(Item);
		// The dialog holds its own reference to the folder item, so the one obtained here is given
		// back.
		Item->Release();
	}
}

// The file-system path of an item, or false for items without one (virtual shell locations).
bool GetFileSystemPath(IShellItem* Item, FString& OutPath)
{
	PWSTR Name = nullptr;
	if (FAILED(Item->GetDisplayName(SIGDN_FILESYSPATH, &Name)) || !Name) return false;
	OutPath = FString(Name);
	// The shell allocated the string and the caller must free it, after OutPath has taken its
	// copy.
	CoTaskMemFree(Name);
	return true;
}

// The entry is added first and then rewritten in place: made relative by the file manager, then
// given "/" as its separator.
void AddRelativePath(TArray<FString>& OutNames, const FString& Path)
{
	FString& Added = OutNames.Emplace_GetRef(Path);
	Added = IFileManager::Get().ConvertToRelativePath(*Added);
	FPaths::NormalizeFilename(Added);
}

// Every item of the result array with a file-system path, in order; true when at least one was added.
bool AddResults(IFileOpenDialog* Dialog, TArray<FString>& OutNames)
{
	IShellItemArray* Results = nullptr;
	if (FAILED(Dialog->GetResults(&Results)) || !Results) return false;
	bool bAdded = false;
	DWORD Count = 0;
	Results->GetCount(&Count);
	for (DWORD I = 0; I < Count; ++I)
	{
		IShellItem* Item = nullptr;
		// An item that cannot be read is skipped, and the rest are still returned.
		if (FAILED(Results->GetItemAt(I, &Item)) || !Item) continue;
		FString Path;
		if (GetFileSystemPath(Item, Path))
		{
			AddRelativePath(OutNames, Path);
			bAdded = true;
		}
		Item->Release();
	}
	Results->Release();
	return bAdded;
}
} // namespace

bool FNativeFileDialogs::ShowOpenFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& FileTypes, bool bAllowMultiSelect,
	TArray<FString>& OutFileNames)
{
	// RunFileDialog needs somewhere to write the filter index; the value is dropped here.
	int32 FilterIndex = -1;
	return RunFileDialog(false, DialogTitle, DefaultPath, FString(), FileTypes, bAllowMultiSelect, OutFileNames, FilterIndex);
}

bool FNativeFileDialogs::ShowSaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFileName,
	const FString& FileTypes, bool bAllowMultiSelect, TArray<FString>& OutFileNames)
{
	int32 FilterIndex = -1;
	return RunFileDialog(true, DialogTitle, DefaultPath, DefaultFileName, FileTypes, bAllowMultiSelect, OutFileNames, FilterIndex);
}

bool FNativeFileDialogs::RunFileDialog(bool bSave, const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFileName,
	const FString& FileTypes, bool bAllowMultiSelect, TArray<FString>& OutFileNames, int32& OutFilterIndex)
{
	IFileDialog* Dialog = nullptr;
	// Each dialog is requested by its own interface but kept as IFileDialog, the base of both, so
	// the set-up below serves either kind.
	const HRESULT Created = bSave
		? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog, reinterpret_cast<void**>(&Dialog))
		: CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, reinterpret_cast<void**>(&Dialog));
	if (FAILED(Created) || !Dialog) return false;

	if (bSave)
	{
		// Only the name part is passed on; the starting folder comes from DefaultPath alone.
		if (!DefaultFileName.IsEmpty()) Dialog->SetFileName(*FPaths::GetCleanFilename(DefaultFileName));
	}
	else if (bAllowMultiSelect)
	{
		FILEOPENDIALOGOPTIONS Options = 0;
		// The current options are read first and added to, because SetOptions replaces the whole
		// set and would drop the dialog's defaults.
		Dialog->GetOptions(&Options);
		Dialog->SetOptions(Options | FOS_ALLOWMULTISELECT);
	}

	Dialog->SetTitle(*DialogTitle);
	SetDefaultFolder(Dialog, DefaultPath);

	const TArray<FileSystemLibrary::FFileTypeFilter> Filters = FileSystemLibrary::ParseFileTypes(FileTypes);
	TArray<COMDLG_FILTERSPEC> TypeFilters;
	// Each entry only points at the characters held in Filters, so Filters must stay alive and
	// unchanged while TypeFilters is in use.
	for (const FileSystemLibrary::FFileTypeFilter& Filter : Filters) TypeFilters.Add({*Filter.Description, *Filter.Pattern});
	Dialog->SetFileTypes(UINT(TypeFilters.Num()), TypeFilters.GetData());

	bool bSuccess = false;
	// Cancelling makes Show return a failure code, so a cancelled dialog skips this block and
	// gives false.
	if (SUCCEEDED(Dialog->Show(GetOwnerWindow())))
	{
		OutFilterIndex = 0;
		UINT FileTypeIndex = 0;
		// The shell counts filters from 1: picking the second gives 2, which is stored as index 1.
		if (SUCCEEDED(Dialog->GetFileTypeIndex(&FileTypeIndex))) OutFilterIndex = int32(FileTypeIndex) - 1;
		// Guards the lookup into Filters, which is empty when FileTypes gave no pairs.
		const bool bFilterChosen = OutFilterIndex >= 0 && OutFilterIndex < Filters.Num();

		if (!bSave)
		{
			// The cast holds because the dialog was created as an IFileOpenDialog whenever bSave
			// is false.
			bSuccess = AddResults(static_cast<IFileOpenDialog*>(Dialog), OutFileNames);
		}
		else
		{
			IShellItem* Result = nullptr;
			if (SUCCEEDED(Dialog->GetResult(&Result)) && Result)
			{
				FString Path;
				if (GetFileSystemPath(Result, Path))
				{
					bSuccess = true;
					// The extension is set on the full path, before it is made relative:
					// "C:\Saves\notes" with "*.txt" ends in "notes.txt".
					if (bFilterChosen) Path = FileSystemLibrary::ApplySaveExtension(Path, Filters[OutFilterIndex].Pattern);
					AddRelativePath(OutFileNames, Path);
				}
				Result->Release();
			}
		}
	}
	Dialog->Release();
	return bSuccess;
}

bool FNativeFileDialogs::ShowFolderDialog(const FString& DialogTitle, const FString& DefaultPath, bool bAllowMultiSelect, TArray<FString>& OutFolderNames)
{
	IFileOpenDialog* Dialog = nullptr;
	if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, reinterpret_cast<void**>(&Dialog))) || !Dialog)
	{
		return false;
	}
	FILEOPENDIALOGOPTIONS Options = 0;
	Dialog->GetOptions(&Options);
	// Makes the open dialog choose folders instead of files.
	Options |= FOS_PICKFOLDERS;
	if (bAllowMultiSelect) Options |= FOS_ALLOWMULTISELECT;
	Dialog->SetOptions(Options);
	Dialog->SetTitle(*DialogTitle);
	SetDefaultFolder(Dialog, DefaultPath);

	bool bSuccess = false;
	if (SUCCEEDED(Dialog->Show(GetOwnerWindow())))
	{
		if (bAllowMultiSelect)
		{
			bSuccess = AddResults(Dialog, OutFolderNames);
		}
		else
		{
			IShellItem* Result = nullptr;
			if (SUCCEEDED(Dialog->GetResult(&Result)) && Result)
			{
				FString Path;
				if (GetFileSystemPath(Result, Path))
				{
					// A single folder stays absolute, with "/" separators and no trailing one,
					// whereas AddResults makes its paths relative.
					FPaths::NormalizeDirectoryName(Path);
					OutFolderNames.Add(Path);
					bSuccess = true;
				}
				Result->Release();
			}
		}
	}
	Dialog->Release();
	return bSuccess;
}
