// The native file and folder dialogs, owned by the module. Each operation shows one modal dialog on the game
// thread, blocks until the user closes it, and appends what was chosen to the list it is given (never clearing
// it). Paths come back with "/" separators, relative to the executable's folder where the engine can make them so.
#pragma once

#include "CoreMinimal.h"

class FILESYSTEMLIBRARY_API INativeFileDialogs
{
public:
	virtual ~INativeFileDialogs() = default;
	// FileTypes: "Description|Pattern|Description|Pattern..."; a pattern may hold several, separated by ";".
	virtual bool ShowOpenFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& FileTypes, bool bAllowMultiSelect,
		TArray<FString>& OutFileNames) = 0;
	// A save dialog picks one name; bAllowMultiSelect is ignored.
	virtual bool ShowSaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFileName, const FString& FileTypes,
		bool bAllowMultiSelect, TArray<FString>& OutFileNames) = 0;
	virtual bool ShowFolderDialog(const FString& DialogTitle, const FString& DefaultPath, bool bAllowMultiSelect, TArray<FString>& OutFolderNames) = 0;
};

// The shell's common item dialogs (COM), owned by the game window when there is one.
class FILESYSTEMLIBRARY_API FNativeFileDialogs : public INativeFileDialogs
{
public:
	bool ShowOpenFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& FileTypes, bool bAllowMultiSelect,
		TArray<FString>& OutFileNames) override;
	bool ShowSaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFileName, const FString& FileTypes,
		bool bAllowMultiSelect, TArray<FString>& OutFileNames) override;
	bool ShowFolderDialog(const FString& DialogTitle, const FString& DefaultPath, bool bAllowMultiSelect, TArray<FString>& OutFolderNames) override;

private:
	// Both file dialogs. OutFilterIndex: the chosen filter's 0-based position (-1 when none was chosen).
	bool RunFileDialog(bool bSave, const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFileName, const FString& FileTypes,
		bool bAllowMultiSelect, TArray<FString>& OutFileNames, int32& OutFilterIndex);
};
