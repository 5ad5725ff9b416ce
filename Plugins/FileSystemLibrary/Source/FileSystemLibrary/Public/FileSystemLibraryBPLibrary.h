// Files, folders, path strings, text files, dialogs and processes for content. Every function is static, keeps
// nothing between calls and runs on the game thread. Failure shows only in the result (false, an empty string,
// a process id of -1); out parameters are written only on success. Text files are read whole, changed in memory
// and written back whole. The dialogs block the game thread until the user closes them.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "PathProperties.h"
#include "FileSystemLibraryBPLibrary.generated.h"

UCLASS()
class FILESYSTEMLIBRARY_API UFileSystemLibraryBPLibrary : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	// AppendFileToStringArray true: the given lines come first, then the file's; false: the file's, then the given.
	UFUNCTION(BlueprintCallable)
	static bool AppendStringArrayToFile(FString PathToFile, TArray<FString> FileContent, bool AppendFileToStringArray);

	UFUNCTION(BlueprintCallable)
	static bool CopyDirectory(FString PathToDirectory, FString NewPathToDirectory, bool AllowOvewrite);

	UFUNCTION(BlueprintCallable)
	static bool CopyFile(FString PathToFile, FString DestinationFilePath);

	// True in every case; a start that failed shows only as ProcessID -1.
	UFUNCTION(BlueprintCallable)
	static bool CreateProcess(FString PathToExecutable, FString Arguments, bool LaunchDetached, bool LaunchedHidden, bool LaunchReallyHidden,
		int32 PriorityModifier, bool UseWorkingDirectory, FString WorkingDirectory, int32& ProcessID);

	UFUNCTION(BlueprintCallable)
	static bool DeleteDirectory(FString PathToDirectory);

	UFUNCTION(BlueprintCallable)
	static bool DeleteFile(FString PathToFile);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static FString GetFileExtension(FString Path);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static FString GetFileName(FString Path, bool IncludeExtension);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool GetFileOrDirectoryProperties(FPathProperties& Properties, FString Path);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool GetFileOrDirectorySize(int32& FileSizeBytes, FString Path);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static FString GetFilePath(FString Path);

	// ExtensionFilter is a case-sensitive suffix of the full path; empty lists every file.
	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool GetFilesInDirectory(TArray<FString>& Files, FString PathToDirectory, FString ExtensionFilter, bool OnlyReturnFilenames);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool GetFilesRecursivelyInDirectory(TArray<FString>& Files, FString PathToDirectory, FString ExtensionFilter, bool OnlyReturnFilenames);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static FString GetProcessName(int32 ProcessID);

	// Pure although it writes: Blueprint runs it only when its result is used.
	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool InsertStringArrayToFile(FString PathToFile, TArray<FString> FileContent, int32 InsertAtIndex);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool IsProcessRunning(int32 ProcessID);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool LoadTextFileToString(FString& FileContent, FString PathToFile);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool LoadTextFileToStringArray(TArray<FString>& FileContent, FString PathToFile);

	// Always a copy and then a delete of the source, also on one volume.
	UFUNCTION(BlueprintCallable)
	static bool MoveDirectory(FString PathToDirectory, FString NewPathToDirectory, bool AllowOvewrite);

	UFUNCTION(BlueprintCallable)
	static bool MoveFile(FString PathToFile, FString DestinationFilePath);

	UFUNCTION(BlueprintCallable)
	static void OpenDirectory(FString Path);

	// The chosen paths are appended to whatever FilePaths already holds.
	UFUNCTION(BlueprintCallable)
	static bool OpenFileMultiSelectDialog(TArray<FString>& FilePaths, FString DialogTitle, FString DefaultPath, bool AllowMultiSelect, FString FileTypes);

	UFUNCTION(BlueprintCallable)
	static bool OpenFileSelectDialog(FString& FilePath, FString DialogTitle, FString DefaultPath, FString FileTypes);

	UFUNCTION(BlueprintCallable)
	static bool OpenFolderMultiSelectDialog(TArray<FString>& Directories, FString DialogTitle, FString DefaultPath);

	UFUNCTION(BlueprintCallable)
	static bool OpenFolderSelectDialog(FString& FolderPath, FString DialogTitle, FString DefaultPath);

	UFUNCTION(BlueprintCallable)
	static bool OpenSaveFileDialog(FString& SaveToPath, FString DialogTitle, FString DefaultPath, FString DefaultFileName, FString FileTypes);

	// The file lands in PathToFile's folder, joined with "\" to NewFileName (which may name a subfolder).
	UFUNCTION(BlueprintCallable)
	static bool RenameFile(FString PathToFile, FString NewFileName);

	UFUNCTION(BlueprintCallable)
	static bool SaveStringArrayToFile(FString PathToFile, TArray<FString> FileContent);

	UFUNCTION(BlueprintCallable)
	static bool VerifyAndCreateDirectory(FString PathToDirectory, bool CreateDirectory);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool VerifyDirectory(FString PathToDirectory);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	static bool VerifyFile(FString PathToFile);
};
