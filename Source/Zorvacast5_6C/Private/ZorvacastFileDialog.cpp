#include "ZorvacastFileDialog.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <commdlg.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
// Display text and patterns, each ended by a NUL, and a second NUL after the last entry.
constexpr WCHAR MediaFileFilter[] =
	u"Media Files\0*.png;*.jpg;*.jpeg;*.bmp;*.mp4;*.mov;*.avi;*.mkv;*.webm\0"
	u"Image Files\0*.png;*.jpg;*.jpeg;*.bmp\0"
	u"Video Files\0*.mp4;*.mov;*.avi;*.mkv;*.webm\0"
	u"All Files\0*.*\0";

constexpr DWORD FileBufferLength = MAX_PATH;
} // namespace

bool UZorvacastFileDialog::OpenFolder(const FString& FolderPath)
{
	if (FolderPath.IsEmpty())
	{
		return false;
	}
	const FString FullPath = FPaths::ConvertRelativePathToFull(FolderPath);
	if (!FPaths::DirectoryExists(FullPath))
	{
		return false;
	}
	FPlatformProcess::ExploreFolder(*FullPath);
	return true;
}

bool UZorvacastFileDialog::OpenMediaFileDialog(FString& FilePath)
{
	FilePath.Empty();

	WCHAR FileBuffer[FileBufferLength] = {};

	OPENFILENAMEW Ofn = {};
	Ofn.lStructSize = sizeof(Ofn);
	Ofn.hwndOwner = nullptr;
	Ofn.lpstrFilter = MediaFileFilter;
	Ofn.nFilterIndex = 1;
	Ofn.lpstrFile = FileBuffer;
	Ofn.nMaxFile = FileBufferLength;
	// The process's current folder must not follow the user's browsing: relative paths elsewhere rely on it.
	Ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

	if (GetOpenFileNameW(&Ofn) == 0)
	{
		return false;
	}
	FilePath = FString(reinterpret_cast<const TCHAR*>(FileBuffer));
	return true;
}
