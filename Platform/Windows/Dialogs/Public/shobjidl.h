// The shell's common item dialogs and shell items. The dialogs are not drawn here: each one that is shown is
// answered by the scripted dialog host (DialogHost.h), which also records how it was set up.
#pragma once

#include "WindowsTypes.h"
#include "Unknwn.h"

// Forward declarations are enough here: the methods below take these types only by pointer, so no
// caller needs their layout.
struct IBindCtx;
struct IEnumShellItems;
struct IFileDialogEvents;
struct IShellItemFilter;
struct IPropertyStore;
struct IPropertyDescriptionList;
struct IFileOperationProgressSink;
struct PROPERTYKEY;

using FILEOPENDIALOGOPTIONS = DWORD;
using SFGAOF = ULONG;

// The values are single bits to be combined with |. Some share their number with the OFN_ flag of
// like meaning in commdlg.h (0x8, 0x200, 0x800, 0x1000), but not all do: 0x4 is
// FOS_STRICTFILETYPES here and OFN_HIDEREADONLY there. Recorded options must therefore be read
// together with the kind of dialog.
enum _FILEOPENDIALOGOPTIONS : DWORD
{
	FOS_OVERWRITEPROMPT = 0x2,
	FOS_STRICTFILETYPES = 0x4,
	FOS_NOCHANGEDIR = 0x8,
	// Turns the open dialog into a folder picker; there is no separate dialog class for folders.
	FOS_PICKFOLDERS = 0x20,
	// Limits the choice to items that have a file-system path, so that SIGDN_FILESYSPATH can be
	// asked of the result.
	FOS_FORCEFILESYSTEM = 0x40,
	FOS_ALLNONSTORAGEITEMS = 0x80,
	FOS_NOVALIDATE = 0x100,
	FOS_ALLOWMULTISELECT = 0x200,
	FOS_PATHMUSTEXIST = 0x800,
	FOS_FILEMUSTEXIST = 0x1000,
	FOS_CREATEPROMPT = 0x2000,
	FOS_SHAREAWARE = 0x4000,
	FOS_NOREADONLYRETURN = 0x8000,
	FOS_NOTESTFILECREATE = 0x10000,
	FOS_HIDEMRUPLACES = 0x20000,
	FOS_HIDEPINNEDPLACES = 0x40000,
	FOS_NODEREFERENCELINKS = 0x100000,
	FOS_OKBUTTONNEEDSINTERACTION = 0x200000,
	FOS_DONTADDTORECENT = 0x2000000,
	FOS_FORCESHOWHIDDEN = 0x10000000,
	FOS_DEFAULTNOMINIMODE = 0x20000000,
	FOS_FORCEPREVIEWPANEON = 0x40000000,
	// The top bit: it fits only because the enum's underlying type is unsigned.
	FOS_SUPPORTSTREAMABLEITEMS = 0x80000000
};

// Signed, unlike the options above, so each value with the top bit set needs its cast: without it
// the initializer would be a narrowing conversion and would not compile. SIGDN_FILESYSPATH, for
// example, is -2147123200 as an int32.
enum SIGDN : int32
{
	SIGDN_NORMALDISPLAY = 0,
	SIGDN_PARENTRELATIVEPARSING = int32(0x80018001),
	SIGDN_DESKTOPABSOLUTEPARSING = int32(0x80028000),
	SIGDN_PARENTRELATIVEEDITING = int32(0x80031001),
	SIGDN_DESKTOPABSOLUTEEDITING = int32(0x8004c000),
	SIGDN_FILESYSPATH = int32(0x80058000),
	SIGDN_URL = int32(0x80068000),
	SIGDN_PARENTRELATIVEFORADDRESSBAR = int32(0x8007c001),
	SIGDN_PARENTRELATIVE = int32(0x80080001),
	SIGDN_PARENTRELATIVEFORUI = int32(0x80094001)
};

// How the attributes of several items are merged: AND keeps those that all items have, OR those
// that at least one has.
enum SIATTRIBFLAGS { SIATTRIBFLAGS_AND = 0x1, SIATTRIBFLAGS_OR = 0x2, SIATTRIBFLAGS_APPCOMPAT = 0x3 };
enum FDAP { FDAP_BOTTOM = 0, FDAP_TOP = 1 };
using SICHINTF = DWORD;

// One row of the file type list: the label the user sees and its patterns, separated by
// semicolons, as in "*.png;*.mp4". SetFileTypes takes an array of these.
struct COMDLG_FILTERSPEC
{
	LPCWSTR pszName;
	LPCWSTR pszSpec;
};

// COM calls go through the table of virtual functions, so the order of the methods is part of the
// interface. Adding, removing or moving one shifts the slots of those after it, here and in
// derived interfaces, and needs every implementer and caller rebuilt.
struct IShellItem : public IUnknown
{
	virtual HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx* Bc, REFGUID Bhid, REFIID Riid, void** Out) = 0;
	// As with the other methods that hand out an interface pointer, the caller receives a
	// reference and must release it.
	virtual HRESULT STDMETHODCALLTYPE GetParent(IShellItem** Parent) = 0;
	// The name in the form asked for, in memory the caller frees with CoTaskMemFree.
	virtual HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN SigdnName, LPWSTR* Name) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF Mask, SFGAOF* Attributes) = 0;
	virtual HRESULT STDMETHODCALLTYPE Compare(IShellItem* Other, SICHINTF Hint, int* Order) = 0;
};
// Ties the id to the type, which is what __uuidof and the IID_ constants at the end read. The id
// must differ from that of every other interface, as QueryInterface tells them apart by it alone.
ZORVA_COM_INTERFACE_ID(IShellItem, {0x43826d1e, 0xe718, 0x42ee, {0xbc, 0x55, 0xa1, 0xe2, 0x61, 0xc3, 0x7b, 0xfe}})

struct IShellItemArray : public IUnknown
{
	virtual HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx* Bc, REFGUID Bhid, REFIID Riid, void** Out) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetPropertyStore(DWORD Flags, REFIID Riid, void** Out) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetPropertyDescriptionList(const PROPERTYKEY* KeyType, REFIID Riid, void** Out) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetAttributes(SIATTRIBFLAGS AttribFlags, SFGAOF Mask, SFGAOF* Attributes) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* NumItems) = 0;
	// Index counts from 0 up to GetCount minus 1, unlike the file type index of the dialogs, which
	// counts from 1.
	virtual HRESULT STDMETHODCALLTYPE GetItemAt(DWORD Index, IShellItem** Item) = 0;
	virtual HRESULT STDMETHODCALLTYPE EnumItems(IEnumShellItems** Enum) = 0;
};
ZORVA_COM_INTERFACE_ID(IShellItemArray, {0xb63ea76d, 0x1f85, 0x456f, {0xa1, 0x9c, 0x48, 0x15, 0x9e, 0xfa, 0x85, 0x8b}})

struct IModalWindow : public IUnknown
{
	// Blocks until the dialog is closed; a cancel is HRESULT_FROM_WIN32(ERROR_CANCELLED).
	virtual HRESULT STDMETHODCALLTYPE Show(HWND Owner) = 0;
};
ZORVA_COM_INTERFACE_ID(IModalWindow, {0xb4db1657, 0x70d7, 0x485e, {0x8e, 0x3e, 0x6f, 0xcb, 0x5a, 0x5c, 0x18, 0x02}})

struct IFileDialog : public IModalWindow
{
	// FilterSpec points to NumFileTypes entries; their order gives the positions that the file
	// type index refers to.
	virtual HRESULT STDMETHODCALLTYPE SetFileTypes(UINT NumFileTypes, const COMDLG_FILTERSPEC* FilterSpec) = 0;
	// Counts from 1, like GetFileTypeIndex: with two filters the valid positions are 1 and 2.
	virtual HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT FileType) = 0;
	// 1-based position of the chosen filter.
	virtual HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* FileType) = 0;
	// The cookie written here is what Unadvise needs to remove the same listener.
	virtual HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents* Events, DWORD* Cookie) = 0;
	virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD Cookie) = 0;
	// Replaces the whole set of options. To add one and keep the defaults, read them with
	// GetOptions, combine the new bit with | and pass the result.
	virtual HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS Options) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* Options) = 0;
	// Only a suggestion, used when the dialog has no recently used folder to open; SetFolder opens
	// its folder regardless.
	virtual HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* Item) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* Item) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** Item) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** Item) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR Name) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* Name) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR Title) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR Text) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR Label) = 0;
	// The single chosen item, to be asked for after Show has succeeded. With FOS_ALLOWMULTISELECT
	// the choice can hold several items, and IFileOpenDialog::GetResults is the call to use.
	virtual HRESULT STDMETHODCALLTYPE GetResult(IShellItem** Item) = 0;
	virtual HRESULT STDMETHODCALLTYPE AddPlace(IShellItem* Item, FDAP Where) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR DefaultExtension) = 0;
	// Meant for event handlers while the dialog is open: Result becomes the return value of Show.
	virtual HRESULT STDMETHODCALLTYPE Close(HRESULT Result) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID Guid) = 0;
	virtual HRESULT STDMETHODCALLTYPE ClearClientData() = 0;
	virtual HRESULT STDMETHODCALLTYPE SetFilter(IShellItemFilter* Filter) = 0;
};
ZORVA_COM_INTERFACE_ID(IFileDialog, {0x42f85136, 0xdb7e, 0x439c, {0x85, 0xf1, 0xe4, 0x07, 0x5d, 0x13, 0x5f, 0xc8}})

struct IFileOpenDialog : public IFileDialog
{
	// The items of a finished dialog, for single and multiple selection alike; GetSelectedItems is
	// about the selection while the dialog is still open.
	virtual HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** Items) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray** Items) = 0;
};
ZORVA_COM_INTERFACE_ID(IFileOpenDialog, {0xd57c7288, 0xd4ad, 0x4768, {0xbe, 0x02, 0x9d, 0x96, 0x95, 0x32, 0xd9, 0x60}})

struct IFileSaveDialog : public IFileDialog
{
	virtual HRESULT STDMETHODCALLTYPE SetSaveAsItem(IShellItem* Item) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetProperties(IPropertyStore* Store) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetCollectedProperties(IPropertyDescriptionList* List, BOOL AppendDefault) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetProperties(IPropertyStore** Store) = 0;
	virtual HRESULT STDMETHODCALLTYPE ApplyProperties(IShellItem* Item, IPropertyStore* Store, HWND Owner, IFileOperationProgressSink* Sink) = 0;
};
ZORVA_COM_INTERFACE_ID(IFileSaveDialog, {0x84bccd23, 0x5fde, 0x4cdb, {0xae, 0xa4, 0xaf, 0x64, 0xb8, 0x3d, 0x78, 0xab}})

constexpr CLSID CLSID_FileOpenDialog = {0xdc1c5a9c, 0xe88a, 0x4dde, {0xa5, 0xa1, 0x60, 0xf8, 0x2a, 0x20, 0xae, 0xf7}};
constexpr CLSID CLSID_FileSaveDialog = {0xc0b4e2f3, 0xba21, 0x4773, {0x8d, 0xba, 0x33, 0x5e, 0xc9, 0x46, 0xeb, 0x8b}};
// Taken from the types through __uuidof rather than written out again, so constant and interface
// cannot drift apart.
constexpr IID IID_IShellItem = __uuidof(IShellItem);
constexpr IID IID_IShellItemArray = __uuidof(IShellItemArray);
constexpr IID IID_IFileDialog = __uuidof(IFileDialog);
constexpr IID IID_IFileOpenDialog = __uuidof(IFileOpenDialog);
constexpr IID IID_IFileSaveDialog = __uuidof(IFileSaveDialog);

// A shell item for a file-system path ("\" or "/" separators). Fails for a path that does not exist here.
HRESULT SHCreateItemFromParsingName(PCWSTR Path, IBindCtx* Bc, REFIID Riid, void** Out);
