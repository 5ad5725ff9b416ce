// The common item dialogs and shell items. A dialog object keeps what it was told, shows itself by asking the
// scripted dialog host for the user's answer, and hands the answer out as shell items.
#include "shobjidl.h"
#include "DialogHost.h"

#include <sys/stat.h>

namespace
{
// The cast needs TCHAR and WCHAR to have the same size and encoding; null gives an empty string.
FString FromWide(LPCWSTR Text) { return Text ? FString(reinterpret_cast<const TCHAR*>(Text)) : FString(); }

// The block passes to the caller, who gives it back with CoTaskMemFree; null means that there was
// no memory.
LPWSTR CopyToTaskMemory(const FString& Text)
{
	const int32 Len = Text.Len();
	LPWSTR Out = static_cast<LPWSTR>(CoTaskMemAlloc(size_t(Len + 1) * sizeof(WCHAR)));
	if (!Out) return nullptr;
	for (int32 I = 0; I < Len; ++I) Out[I] = WCHAR(Text[I]);
	Out[Len] = 0;
	return Out;
}

// With bMustBeFile false a folder counts too, as shell items may stand for either. An empty path
// does not exist.
bool ExistsHere(const FString& Path, bool bMustBeFile)
{
	FString Native = Path;
	Native.ReplaceCharInline('\\', '/');
	struct stat St;
	if (Native.IsEmpty() || ::stat(Native.ToUtf8().c_str(), &St) != 0) return false;
	return !bMustBeFile || S_ISREG(St.st_mode);
}

bool IsVirtualLocation(const FString& Path) { return Path.StartsWith(TEXT("::")); }

// A shell item is just its path, kept as given and not checked against the disk here. It is born
// with one reference, which belongs to whoever made it.
class FShellItem final : public TComObject<IShellItem>
{
public:
	explicit FShellItem(FString InPath) : Path(MoveTemp(InPath)) {}
	const FString& GetPath() const { return Path; }

	HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx*, REFGUID, REFIID, void** Out) override
	{
		if (Out) *Out = nullptr;
		return E_NOTIMPL;
	}
	HRESULT STDMETHODCALLTYPE GetParent(IShellItem** Parent) override
	{
		if (!Parent) return E_POINTER;
		*Parent = nullptr;
		int32 Slash = INDEX_NONE;
		for (int32 I = Path.Len() - 1; I >= 0; --I)
		{
			if (Path[I] == '/' || Path[I] == '\\') { Slash = I; break; }
		}
		// Fails without a separator or with one only at the start, as in /tmp, where nothing would
		// be left of it. For C:\a\b the last separator is at 4 and the parent is C:\a.
		if (Slash <= 0 || IsVirtualLocation(Path)) return E_FAIL;
		*Parent = new FShellItem(Path.Left(Slash));
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN SigdnName, LPWSTR* Name) override
	{
		if (!Name) return E_POINTER;
		*Name = nullptr;
		// A virtual location has a display name but no file-system path.
		if (SigdnName == SIGDN_FILESYSPATH && IsVirtualLocation(Path)) return E_INVALIDARG;
		*Name = CopyToTaskMemory(Path);
		return *Name ? S_OK : E_OUTOFMEMORY;
	}
	HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF, SFGAOF* Attributes) override
	{
		if (Attributes) *Attributes = 0;
		return E_NOTIMPL;
	}
	HRESULT STDMETHODCALLTYPE Compare(IShellItem* Other, SICHINTF, int* Order) override
	{
		if (!Other || !Order) return E_POINTER;
		LPWSTR OtherName = nullptr;
		// Asks through the interface instead of casting, so that Other may be another
		// implementation of IShellItem.
		const HRESULT Hr = Other->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &OtherName);
		if (FAILED(Hr)) return Hr;
		*Order = Path.Compare(FromWide(OtherName), ESearchCase::IgnoreCase);
		CoTaskMemFree(OtherName);
		// Both results are successes: S_FALSE says that the items differ, and the sign of Order
		// says which comes first. Case is ignored, so C:\A and c:\a are equal.
		return *Order == 0 ? S_OK : S_FALSE;
	}

private:
	FString Path;
};

// Holds its own copy of the paths, so it stays valid after the dialog is released.
class FShellItemArray final : public TComObject<IShellItemArray>
{
public:
	explicit FShellItemArray(const TArray<FString>& Paths) : ItemPaths(Paths) {}

	HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx*, REFGUID, REFIID, void** Out) override { if (Out) *Out = nullptr; return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetPropertyStore(DWORD, REFIID, void** Out) override { if (Out) *Out = nullptr; return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetPropertyDescriptionList(const PROPERTYKEY*, REFIID, void** Out) override { if (Out) *Out = nullptr; return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetAttributes(SIATTRIBFLAGS, SFGAOF, SFGAOF* Attributes) override { if (Attributes) *Attributes = 0; return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetCount(DWORD* NumItems) override
	{
		if (!NumItems) return E_POINTER;
		*NumItems = DWORD(ItemPaths.Num());
		return S_OK;
	}
	// Makes a new item on each successful call, which the caller has to release; asking twice for
	// one index gives two separate objects.
	HRESULT STDMETHODCALLTYPE GetItemAt(DWORD Index, IShellItem** Item) override
	{
		if (!Item) return E_POINTER;
		*Item = nullptr;
		// The index is unsigned, so this one test covers the whole range, and an empty array
		// refuses index 0 as well.
		if (Index >= DWORD(ItemPaths.Num())) return E_INVALIDARG;
		*Item = new FShellItem(ItemPaths[int32(Index)]);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE EnumItems(IEnumShellItems** Enum) override { if (Enum) *Enum = nullptr; return E_NOTIMPL; }

private:
	TArray<FString> ItemPaths;
};

// What both dialogs share; Interface is IFileOpenDialog or IFileSaveDialog.
template <typename Interface>
class TShellFileDialog : public TComObject<Interface>
{
public:
	TShellFileDialog(EScriptedDialogKind InKind, FILEOPENDIALOGOPTIONS DefaultOptions) : Kind(InKind), Options(DefaultOptions) {}

	// Answers for the two base interfaces here and leaves other ids, and a null Object, to
	// TComObject. One pointer serves both ids, which needs both bases to sit at the start of
	// Interface.
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
	{
		if (Object && (Riid == IID_IFileDialog || Riid == __uuidof(IModalWindow)))
		{
			*Object = static_cast<Interface*>(this);
			this->AddRef();
			return S_OK;
		}
		return TComObject<Interface>::QueryInterface(Riid, Object);
	}

	HRESULT STDMETHODCALLTYPE Show(HWND Owner) override
	{
		// A dialog object can be shown once. The flag is set before the answer is known, so a
		// cancelled or failed dialog cannot be shown again either.
		if (bShown) return E_UNEXPECTED;
		bShown = true;
		FScriptedDialogRecord Record;
		Record.Kind = Kind;
		Record.Owner = Owner;
		Record.Title = Title;
		Record.bTitleSet = bTitleSet;
		Record.Folder = Folder;
		Record.FileName = FileName;
		Record.bFileNameSet = bFileNameSet;
		Record.Filters = Filters;
		Record.bFileTypesSet = bFileTypesSet;
		Record.Options = Options;
		// Recorded before an answer is taken, so that a cancelled or failed dialog leaves a record
		// too. A name refused in the loop below adds no second one, because the dialog counts as
		// still open.
		FScriptedDialogHost::RecordShown(Record);
		while (true)
		{
			const FScriptedDialogAnswer Answer = FScriptedDialogHost::TakeAnswer();
			if (Answer.Kind == FScriptedDialogAnswer::EKind::Fail) return E_FAIL;
			// An answer without paths is a cancel as well. The caller sees 0x800704C7, a failure
			// code, and has to tell it apart from real errors such as E_FAIL.
			if (Answer.Kind == FScriptedDialogAnswer::EKind::Cancel || Answer.Paths.Num() == 0) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
			// Like a dialog that stays open on a missing file, this drops the answer and takes the
			// next. It applies to typed names when files must exist and no folder is being picked,
			// and looks at the first path. The loop ends at the latest when the queue is empty,
			// since that gives a cancel.
			if (Answer.bTyped && (Options & FOS_FILEMUSTEXIST) && !(Options & FOS_PICKFOLDERS) && !ExistsHere(Answer.Paths[0], true))
			{
				continue;
			}
			Chosen = Answer.Paths;
			// Without multiple selection the first path is kept and the others are dropped, so
			// GetResult and GetResults agree.
			if (!(Options & FOS_ALLOWMULTISELECT) && Chosen.Num() > 1) Chosen.SetNum(1);
			// Zero means the answer names no file type, and the index set before stays.
			if (Answer.FileTypeIndex != 0) FileTypeIndex = Answer.FileTypeIndex;
			// Opens the way for the result methods, which fail until this is set.
			bAnswered = true;
			return S_OK;
		}
	}

	HRESULT STDMETHODCALLTYPE SetFileTypes(UINT NumFileTypes, const COMDLG_FILTERSPEC* FilterSpec) override
	{
		// The types can be set once, even when the first call passed none, so filters are not
		// added to an earlier list.
		if (bFileTypesSet) return E_UNEXPECTED;
		if (NumFileTypes > 0 && !FilterSpec) return E_INVALIDARG;
		for (UINT I = 0; I < NumFileTypes; ++I) Filters.Add({FromWide(FilterSpec[I].pszName), FromWide(FilterSpec[I].pszSpec)});
		bFileTypesSet = true;
		// File types count from 1, so the first is chosen at the start and 0 means that there are
		// none. An index set before this call is lost, so SetFileTypeIndex has to come after it.
		FileTypeIndex = NumFileTypes > 0 ? 1 : 0;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT FileType) override
	{
		FileTypeIndex = FileType;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* FileType) override
	{
		if (!FileType) return E_POINTER;
		*FileType = FileTypeIndex;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents*, DWORD* Cookie) override { if (Cookie) *Cookie = 0; return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
	// Replaces the whole set, defaults included. To add a flag, read GetOptions first and combine:
	// passing FOS_PICKFOLDERS alone would also clear FOS_PATHMUSTEXIST.
	HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS InOptions) override
	{
		Options = InOptions;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* OutOptions) override
	{
		if (!OutOptions) return E_POINTER;
		*OutOptions = Options;
		return S_OK;
	}
	// Kept apart from Folder: GetFolder falls back on it, but the record made by Show carries
	// Folder alone.
	HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* Item) override
	{
		if (!Item) return E_INVALIDARG;
		return ItemPath(Item, DefaultFolder);
	}
	HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* Item) override
	{
		if (!Item) return E_INVALIDARG;
		return ItemPath(Item, Folder);
	}
	HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** Item) override
	{
		if (!Item) return E_POINTER;
		// A folder set outright wins over the default, whatever the order of the two calls. With
		// neither set, the caller gets null and E_FAIL.
		const FString& Current = Folder.IsEmpty() ? DefaultFolder : Folder;
		*Item = Current.IsEmpty() ? nullptr : new FShellItem(Current);
		return *Item ? S_OK : E_FAIL;
	}
	// The selection is the final result, so it is there after a successful Show and gives
	// E_UNEXPECTED before.
	HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** Item) override { return GetResult(Item); }
	HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR Name) override
	{
		FileName = FromWide(Name);
		// Set for a null or empty name too, so that the record can tell an empty name from one
		// that was not given. SetTitle does the same.
		bFileNameSet = true;
		return S_OK;
	}
	// Returns the name given to SetFileName, not the user's choice; that comes from GetResult.
	HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* Name) override
	{
		if (!Name) return E_POINTER;
		*Name = CopyToTaskMemory(FileName);
		return *Name ? S_OK : E_OUTOFMEMORY;
	}
	HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR InTitle) override
	{
		Title = FromWide(InTitle);
		bTitleSet = true;
		return S_OK;
	}
	// Labels are accepted and dropped, so a caller that checks the result goes on, but the record
	// does not show them.
	HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE GetResult(IShellItem** Item) override
	{
		if (!Item) return E_POINTER;
		*Item = nullptr;
		// Covers a dialog not yet shown as well as one cancelled or failed, since bAnswered is set
		// in none of these cases.
		if (!bAnswered || Chosen.Num() == 0) return E_UNEXPECTED;
		*Item = new FShellItem(Chosen[0]);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE AddPlace(IShellItem*, FDAP) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE ClearClientData() override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetFilter(IShellItemFilter*) override { return E_NOTIMPL; }

protected:
	// Copies the item's path into Out and frees the name it was given. Out changes on success
	// alone, so a failing item leaves the earlier folder in place. Item must not be null; the
	// callers check that.
	static HRESULT ItemPath(IShellItem* Item, FString& Out)
	{
		LPWSTR Name = nullptr;
		const HRESULT Hr = Item->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &Name);
		if (FAILED(Hr)) return Hr;
		Out = FromWide(Name);
		CoTaskMemFree(Name);
		return S_OK;
	}

	EScriptedDialogKind Kind;
	// Starts with the defaults of the dialog's kind and steers Show: whether files must exist,
	// whether folders are picked and whether several paths are kept.
	FILEOPENDIALOGOPTIONS Options;
	FString Title, Folder, DefaultFolder, FileName;
	bool bTitleSet = false, bFileNameSet = false, bFileTypesSet = false, bShown = false, bAnswered = false;
	TArray<FScriptedDialogFilter> Filters;
	UINT FileTypeIndex = 0;
	// Filled by a successful Show with at least one path, in the order of the answer.
	TArray<FString> Chosen;
};

// The shell's defaults: an open dialog asks for existing files and paths and leaves the current folder alone.
constexpr FILEOPENDIALOGOPTIONS OpenDefaults = FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
// FOS_FILEMUSTEXIST is left out, so Show accepts a typed name of a file that does not exist yet.
constexpr FILEOPENDIALOGOPTIONS SaveDefaults = FOS_OVERWRITEPROMPT | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_NOREADONLYRETURN;

// Adds the results that can hold several paths; with FOS_ALLOWMULTISELECT set, GetResult still
// gives just the first.
class FFileOpenDialog final : public TShellFileDialog<IFileOpenDialog>
{
public:
	FFileOpenDialog() : TShellFileDialog(EScriptedDialogKind::FileOpen, OpenDefaults) {}
	HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** Items) override
	{
		if (!Items) return E_POINTER;
		*Items = nullptr;
		// Chosen needs no test of its own, because bAnswered is set only after an answer with
		// paths.
		if (!bAnswered) return E_UNEXPECTED;
		*Items = new FShellItemArray(Chosen);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray** Items) override { return GetResults(Items); }
};

class FFileSaveDialog final : public TShellFileDialog<IFileSaveDialog>
{
public:
	FFileSaveDialog() : TShellFileDialog(EScriptedDialogKind::FileSave, SaveDefaults) {}
	// The item is checked for null and then dropped: it changes neither the folder nor the file
	// name.
	HRESULT STDMETHODCALLTYPE SetSaveAsItem(IShellItem* Item) override { return Item ? S_OK : E_INVALIDARG; }
	HRESULT STDMETHODCALLTYPE SetProperties(IPropertyStore*) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE SetCollectedProperties(IPropertyDescriptionList*, BOOL) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetProperties(IPropertyStore** Store) override { if (Store) *Store = nullptr; return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE ApplyProperties(IShellItem*, IPropertyStore*, HWND, IFileOperationProgressSink*) override { return E_NOTIMPL; }
};

// Its one static object registers both dialog classes during static initialization, so
// CoCreateInstance can make them without a setup call.
struct FRegisterDialogClasses
{
	FRegisterDialogClasses()
	{
		FComClassRegistry::Register(CLSID_FileOpenDialog, []() -> IUnknown* {
			// Asked at each creation and not at registration, so a test can switch failure on and
			// off. The null makes CoCreateInstance return E_OUTOFMEMORY.
			if (FScriptedDialogHost::DoesDialogCreationFail()) return nullptr;
			// The cast picks the interface first, and the conversion to IUnknown then goes through
			// it. The new object's one reference passes to CoCreateInstance, which releases it.
			return static_cast<IFileOpenDialog*>(new FFileOpenDialog());
		});
		FComClassRegistry::Register(CLSID_FileSaveDialog, []() -> IUnknown* {
			if (FScriptedDialogHost::DoesDialogCreationFail()) return nullptr;
			return static_cast<IFileSaveDialog*>(new FFileSaveDialog());
		});
	}
} GRegisterDialogClasses;
} // namespace

HRESULT SHCreateItemFromParsingName(PCWSTR Path, IBindCtx*, REFIID Riid, void** Out)
{
	if (!Out) return E_POINTER;
	*Out = nullptr;
	const FString Parsed = FromWide(Path);
	// A null path has become an empty one and ends here too, with 0x80070002. Folders pass,
	// because callers need items for them, for example for SetFolder.
	if (!ExistsHere(Parsed, false)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
	FShellItem* Item = new FShellItem(Parsed);
	const HRESULT Hr = Item->QueryInterface(Riid, Out);
	// On success QueryInterface has added the caller's reference and this drops the first; on
	// failure it deletes the item, and Out stays null.
	Item->Release();
	return Hr;
}
