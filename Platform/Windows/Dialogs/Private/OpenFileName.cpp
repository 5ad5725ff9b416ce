// The classic open-file dialog, answered by the scripted dialog host.
#include "commdlg.h"
#include "DialogHost.h"

#include <sys/stat.h>

namespace
{
// Kept per thread, so a dialog on one thread does not change the error that another reads.
thread_local DWORD GLastDialogError = 0;

FString FromWide(LPCWSTR Text) { return Text ? FString(reinterpret_cast<const TCHAR*>(Text)) : FString(); }

// The path may be in Windows form, so separators are turned round for stat; a folder does not
// count as a file.
bool FileExistsHere(const FString& Path)
{
	FString Native = Path;
	Native.ReplaceCharInline('\\', '/');
	struct stat St;
	return !Native.IsEmpty() && ::stat(Native.ToUtf8().c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// The filter list: pairs of NUL-terminated texts, ended by an empty text.
TArray<FScriptedDialogFilter> ParseFilterList(LPCWSTR List)
{
	TArray<FScriptedDialogFilter> Filters;
	if (!List) return Filters;
	const WCHAR* At = List;
	while (*At)
	{
		const FString Name = FromWide(At);
		// Steps over the text and its NUL: for "Text\0*.txt\0\0" the name moves At by 5 and the
		// pattern by 6, onto the closing NUL.
		At += Name.Len() + 1;
		// A name without a pattern is dropped.
		if (!*At) break;
		const FString Pattern = FromWide(At);
		At += Pattern.Len() + 1;
		Filters.Add({Name, Pattern});
	}
	return Filters;
}
} // namespace

DWORD CommDlgExtendedError() { return GLastDialogError; }

BOOL GetOpenFileNameW(LPOPENFILENAMEW Ofn)
{
	// Cleared first, so that FALSE with error 0 means a cancel and not an old failure.
	GLastDialogError = 0;
	if (!Ofn || Ofn->lStructSize != sizeof(OPENFILENAMEW))
	{
		GLastDialogError = CDERR_STRUCTSIZE;
		return FALSE;
	}
	if (!Ofn->lpstrFile || Ofn->nMaxFile == 0)
	{
		GLastDialogError = CDERR_INITIALIZATION;
		return FALSE;
	}
	FScriptedDialogRecord Record;
	Record.Kind = EScriptedDialogKind::OpenFileName;
	Record.Owner = Ofn->hwndOwner;
	Record.Title = FromWide(Ofn->lpstrTitle);
	Record.bTitleSet = Ofn->lpstrTitle != nullptr;
	Record.Folder = FromWide(Ofn->lpstrInitialDir);
	Record.FileName = FromWide(Ofn->lpstrFile);
	Record.bFileNameSet = Ofn->lpstrFile[0] != 0;
	Record.Filters = ParseFilterList(Ofn->lpstrFilter);
	if (const WCHAR* At = Ofn->lpstrFilter)
	{
		while (At[0] || At[1]) Record.RawFilterList.Add(*At++);
		// The loop stops at two NULs in a row; they are added so that the record shows the list's
		// ending too.
		Record.RawFilterList.Append({At[0], At[1]});
	}
	Record.bFileTypesSet = Ofn->lpstrFilter != nullptr;
	Record.Options = Ofn->Flags;
	Record.FilterIndex = Ofn->nFilterIndex;
	Record.MaxFile = Ofn->nMaxFile;
	Record.StructSize = Ofn->lStructSize;
	Record.bFileBufferZeroed = true;
	// Reads up to the whole buffer, so nMaxFile has to be its true size in characters.
	for (DWORD I = 0; I < Ofn->nMaxFile; ++I)
	{
		if (Ofn->lpstrFile[I] != 0) { Record.bFileBufferZeroed = false; break; }
	}
	FScriptedDialogHost::RecordShown(Record);

	while (true)
	{
		// A refused typed name has used up its answer, so the next round takes the one queued
		// after it.
		const FScriptedDialogAnswer Answer = FScriptedDialogHost::TakeAnswer();
		if (Answer.Kind == FScriptedDialogAnswer::EKind::Fail)
		{
			GLastDialogError = CDERR_INITIALIZATION;
			return FALSE;
		}
		if (Answer.Kind == FScriptedDialogAnswer::EKind::Cancel || Answer.Paths.Num() == 0) return FALSE;
		const FString& Path = Answer.Paths[0];
		// The dialog itself refuses a typed name of a missing file and stays open.
		if (Answer.bTyped && (Ofn->Flags & OFN_FILEMUSTEXIST) && !FileExistsHere(Path)) continue;
		// The NUL needs room as well: a path of 10 characters needs nMaxFile to be 11. A longer
		// one is refused before lpstrFile is touched.
		if (DWORD(Path.Len()) + 1 > Ofn->nMaxFile)
		{
			GLastDialogError = FNERR_BUFFERTOOSMALL;
			return FALSE;
		}
		for (int32 I = 0; I < Path.Len(); ++I) Ofn->lpstrFile[I] = WCHAR(Path[I]);
		Ofn->lpstrFile[Path.Len()] = 0;
		int32 Slash = INDEX_NONE, Dot = INDEX_NONE;
		for (int32 I = 0; I < Path.Len(); ++I)
		{
			if (Path[I] == '\\' || Path[I] == '/') { Slash = I; Dot = INDEX_NONE; }
			else if (Path[I] == '.') Dot = I;
		}
		Ofn->nFileOffset = WORD(Slash + 1);
		Ofn->nFileExtension = Dot == INDEX_NONE ? WORD(Path.Len()) : WORD(Dot + 1);
		// Zero means the answer names no filter, and the caller's index stays.
		if (Answer.FileTypeIndex != 0) Ofn->nFilterIndex = Answer.FileTypeIndex;
		return TRUE;
	}
}
