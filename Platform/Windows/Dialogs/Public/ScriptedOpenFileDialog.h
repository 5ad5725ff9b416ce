// The scripted host that answers GetOpenFileNameW, as a user at the dialog would: each dialog takes the next
// scripted answer. A chosen file is one picked from the dialog's listing; a typed name is checked against the
// file system when the caller's flags ask for an existing file or folder, and a refused name leaves the dialog
// open for the next answer. With no answer left the user cancels. Each dialog's request is recorded.
#pragma once

#include "CoreMinimal.h"
#include "WindowsTypes.h"

struct FOpenFileDialogRequest
{
	DWORD StructSize = 0;
	HWND Owner = nullptr;
	// The filter list as passed: every text with its NUL, up to and with the NUL that ends the list.
	TArray<WCHAR> Filter;
	DWORD FilterIndex = 0;
	// The buffer's address, its size in characters and whether every character was zero when the dialog opened.
	const WCHAR* FileBuffer = nullptr;
	DWORD MaxFile = 0;
	bool bFileBufferZeroed = false;
	FString Title;
	FString InitialDir;
	FString DefaultExtension;
	DWORD Flags = 0;
	// Typed names that the dialog refused before it closed.
	TArray<FString> RefusedNames;
};

class DIALOGS_API FScriptedOpenFileDialog
{
public:
	// Answers for the next dialogs, in order.
	static void ChooseFile(const FString& Path);
	static void TypeFileName(const FString& Path);
	static void Cancel();
	// The dialog cannot be shown: it returns zero with this extended error.
	static void Fail(DWORD ExtendedError = 0xFFFF);

	// Dialogs shown since the last Reset, oldest first.
	static TArray<FOpenFileDialogRequest> GetRequests();
	static int32 GetNumPendingAnswers();
	static void Reset();
};
