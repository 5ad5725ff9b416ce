// The scripted dialog host: stands in for the user in front of every common item dialog and classic open-file
// dialog. Tests queue answers; each dialog shown takes the next one (none queued: the user cancels) and leaves a
// record of how it was set up. Game thread, as the dialogs themselves.
#pragma once

#include "CoreMinimal.h"
#include "WindowsTypes.h"

enum class EScriptedDialogKind : uint8
{
	FileOpen,     // IFileOpenDialog, also with FOS_PICKFOLDERS
	FileSave,     // IFileSaveDialog
	OpenFileName  // GetOpenFileNameW
};

struct FScriptedDialogFilter
{
	FString Name;
	FString Pattern;
	bool operator==(const FScriptedDialogFilter& Other) const { return Name == Other.Name && Pattern == Other.Pattern; }
};

struct FScriptedDialogRecord
{
	EScriptedDialogKind Kind = EScriptedDialogKind::FileOpen;
	HWND Owner = nullptr;
	FString Title;
	bool bTitleSet = false;
	// The path of the item given to SetFolder (IFileDialog) or lpstrInitialDir (classic); empty when none.
	FString Folder;
	FString FileName;
	bool bFileNameSet = false;
	TArray<FScriptedDialogFilter> Filters;
	bool bFileTypesSet = false;
	// The options in force when the dialog was shown (FOS_ values; OFN_ flags for the classic dialog).
	uint32 Options = 0;
	// Classic dialog only.
	// The filter list as given: its pairs of NUL-terminated texts and the empty text that ends it.
	TArray<WCHAR> RawFilterList;
	uint32 FilterIndex = 0;
	uint32 MaxFile = 0;
	uint32 StructSize = 0;
	bool bFileBufferZeroed = false;
};

struct FScriptedDialogAnswer
{
	enum class EKind : uint8 { Choose, Cancel, Fail };
	EKind Kind = EKind::Cancel;
	// Chosen items as the shell names them. A path starting with "::" is a virtual location without a
	// file-system path.
	TArray<FString> Paths;
	// The filter the user left selected, counted from 1; 0 keeps the dialog's.
	uint32 FileTypeIndex = 0;
	// A name typed by the user rather than picked: a dialog that needs existing files refuses it when it does not
	// exist here and waits for the next answer.
	bool bTyped = false;

	static FScriptedDialogAnswer Choose(TArray<FString> InPaths, uint32 InFileTypeIndex = 0)
	{
		FScriptedDialogAnswer Answer;
		Answer.Kind = EKind::Choose;
		Answer.Paths = MoveTemp(InPaths);
		Answer.FileTypeIndex = InFileTypeIndex;
		return Answer;
	}
	static FScriptedDialogAnswer Typed(const FString& Path, uint32 InFileTypeIndex = 0)
	{
		FScriptedDialogAnswer Answer = Choose({Path}, InFileTypeIndex);
		Answer.bTyped = true;
		return Answer;
	}
	static FScriptedDialogAnswer Cancel() { return FScriptedDialogAnswer(); }
	static FScriptedDialogAnswer Fail()
	{
		FScriptedDialogAnswer Answer;
		Answer.Kind = EKind::Fail;
		return Answer;
	}
};

class DIALOGS_API FScriptedDialogHost
{
public:
	static void QueueAnswer(const FScriptedDialogAnswer& Answer);
	static int32 NumPendingAnswers();
	// Every dialog shown since the last Reset, in order.
	static TArray<FScriptedDialogRecord> GetShownDialogs();
	// When set, creating a dialog object fails (CoCreateInstance of either dialog class).
	static void SetDialogCreationFails(bool bFails);
	static bool DoesDialogCreationFail();
	// Forgets answers, records and the failure setting.
	static void Reset();

	// For the dialog stand-ins: the record of a dialog being shown, then the answers it takes in turn.
	static void RecordShown(const FScriptedDialogRecord& Record);
	static FScriptedDialogAnswer TakeAnswer();
};
