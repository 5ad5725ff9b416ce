#include "commdlg.h"
#include "ScriptedOpenFileDialog.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

#include <mutex>
#include <unistd.h>

namespace
{
struct FAnswer
{
	enum class EKind : uint8 { Choose, Type, Cancel, Fail };
	EKind Kind = EKind::Cancel;
	FString Path;
	DWORD Error = 0;
};

struct FHostState
{
	std::mutex Mutex;
	TArray<FAnswer> Answers;
	TArray<FOpenFileDialogRequest> Requests;
	DWORD LastError = 0;
};

FHostState& Host()
{
	static FHostState State;
	return State;
}

void Push(FAnswer Answer)
{
	std::lock_guard<std::mutex> Lock(Host().Mutex);
	Host().Answers.Add(MoveTemp(Answer));
}

FString FromWide(LPCWSTR Text) { return Text ? FString(reinterpret_cast<const TCHAR*>(Text)) : FString(); }

// The file system's view of a Windows path: the dialog checks names where they would be found.
FString AsLocalPath(const FString& Path)
{
	FString Local = Path;
	FPaths::NormalizeFilename(Local);
	return Local;
}

FOpenFileDialogRequest Describe(const OPENFILENAMEW& Ofn)
{
	FOpenFileDialogRequest Request;
	Request.StructSize = Ofn.lStructSize;
	Request.Owner = Ofn.hwndOwner;
	if (const WCHAR* Filter = Ofn.lpstrFilter)
	{
		// Pairs of NUL-ended texts; an empty text ends the list.
		int32 Index = 0;
		for (;;)
		{
			const bool bEmptyText = Filter[Index] == 0;
			while (Filter[Index] != 0) Request.Filter.Add(Filter[Index++]);
			Request.Filter.Add(0);
			++Index;
			if (bEmptyText) break;
		}
	}
	Request.FilterIndex = Ofn.nFilterIndex;
	Request.FileBuffer = Ofn.lpstrFile;
	Request.MaxFile = Ofn.nMaxFile;
	Request.bFileBufferZeroed = Ofn.lpstrFile != nullptr;
	for (DWORD Index = 0; Ofn.lpstrFile && Index < Ofn.nMaxFile; ++Index)
	{
		if (Ofn.lpstrFile[Index] != 0) { Request.bFileBufferZeroed = false; break; }
	}
	Request.Title = FromWide(Ofn.lpstrTitle);
	Request.InitialDir = FromWide(Ofn.lpstrInitialDir);
	Request.DefaultExtension = FromWide(Ofn.lpstrDefExt);
	Request.Flags = Ofn.Flags;
	return Request;
}

bool IsAcceptable(const FString& Path, DWORD Flags)
{
	const FString Local = AsLocalPath(Path);
	if ((Flags & OFN_FILEMUSTEXIST) && !IFileManager::Get().FileExists(*Local)) return false;
	if ((Flags & OFN_PATHMUSTEXIST) && !IFileManager::Get().DirectoryExists(*FPaths::GetPath(Local))) return false;
	return true;
}
} // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW Ofn)
{
	FHostState& State = Host();
	std::unique_lock<std::mutex> Lock(State.Mutex);
	State.LastError = 0;
	if (!Ofn || Ofn->lStructSize != sizeof(OPENFILENAMEW))
	{
		State.LastError = CDERR_STRUCTSIZE;
		return FALSE;
	}
	if (!Ofn->lpstrFile || Ofn->nMaxFile == 0)
	{
		State.LastError = FNERR_BUFFERTOOSMALL;
		return FALSE;
	}

	FOpenFileDialogRequest& Request = State.Requests.Add_GetRef(Describe(*Ofn));
	for (;;)
	{
		if (State.Answers.Num() == 0) return FALSE;
		FAnswer Answer = State.Answers[0];
		State.Answers.RemoveAt(0);
		switch (Answer.Kind)
		{
		case FAnswer::EKind::Cancel:
			return FALSE;
		case FAnswer::EKind::Fail:
			State.LastError = Answer.Error;
			return FALSE;
		case FAnswer::EKind::Type:
			if (!IsAcceptable(Answer.Path, Ofn->Flags))
			{
				Request.RefusedNames.Add(Answer.Path);
				continue;
			}
			break;
		case FAnswer::EKind::Choose:
			break;
		}

		const int32 Needed = Answer.Path.Len() + 1;
		if (DWORD(Needed) > Ofn->nMaxFile)
		{
			// As Windows does, the first character of the buffer tells the size that would have been needed.
			Ofn->lpstrFile[0] = WCHAR(Needed > 0xFFFF ? 0xFFFF : Needed);
			State.LastError = FNERR_BUFFERTOOSMALL;
			return FALSE;
		}
		const TCHAR* Text = *Answer.Path;
		for (int32 Index = 0; Index < Answer.Path.Len(); ++Index) Ofn->lpstrFile[Index] = WCHAR(Text[Index]);
		Ofn->lpstrFile[Answer.Path.Len()] = 0;

		int32 LastSeparator = INDEX_NONE;
		int32 LastDot = INDEX_NONE;
		for (int32 Index = 0; Index < Answer.Path.Len(); ++Index)
		{
			if (Text[Index] == '\\' || Text[Index] == '/') LastSeparator = Index;
			if (Text[Index] == '.') LastDot = Index;
		}
		Ofn->nFileOffset = WORD(LastSeparator + 1);
		Ofn->nFileExtension = WORD(LastDot > LastSeparator ? LastDot + 1 : 0);

		// Without OFN_NOCHANGEDIR the dialog leaves the process in the chosen file's folder.
		if (!(Ofn->Flags & OFN_NOCHANGEDIR))
		{
			const FString Folder = FPaths::GetPath(AsLocalPath(Answer.Path));
			if (!Folder.IsEmpty() && IFileManager::Get().DirectoryExists(*Folder))
			{
				(void)::chdir(Folder.ToUtf8().c_str());
			}
		}
		return TRUE;
	}
}

DWORD CommDlgExtendedError()
{
	std::lock_guard<std::mutex> Lock(Host().Mutex);
	return Host().LastError;
}

void FScriptedOpenFileDialog::ChooseFile(const FString& Path) { Push({FAnswer::EKind::Choose, Path, 0}); }

void FScriptedOpenFileDialog::TypeFileName(const FString& Path) { Push({FAnswer::EKind::Type, Path, 0}); }

void FScriptedOpenFileDialog::Cancel() { Push({FAnswer::EKind::Cancel, FString(), 0}); }

void FScriptedOpenFileDialog::Fail(DWORD ExtendedError) { Push({FAnswer::EKind::Fail, FString(), ExtendedError}); }

TArray<FOpenFileDialogRequest> FScriptedOpenFileDialog::GetRequests()
{
	std::lock_guard<std::mutex> Lock(Host().Mutex);
	return Host().Requests;
}

int32 FScriptedOpenFileDialog::GetNumPendingAnswers()
{
	std::lock_guard<std::mutex> Lock(Host().Mutex);
	return Host().Answers.Num();
}

void FScriptedOpenFileDialog::Reset()
{
	std::lock_guard<std::mutex> Lock(Host().Mutex);
	Host().Answers.Reset();
	Host().Requests.Reset();
	Host().LastError = 0;
}
