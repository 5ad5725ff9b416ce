// The file, save and folder dialogs, answered by the scripted dialog host.
#include "FileSystemLibraryTestSupport.h"
#include "DialogHost.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "FileSystemLibrary.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "NativeFileDialogs.h"
#include "Unknwn.h"
#include "Widgets/SWindow.h"
#include "shobjidl.h"

namespace
{
// Stands for a chosen item that has no file-system path: on its own it makes a call fail, and
// among real paths it is left out of the result.
const TCHAR* VirtualLocation = TEXT("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");

// What the engine makes of a path on its own drive: relative to the executable's folder, with "/".
std::string RelativeToExecutable(const std::string& Path)
{
	// Works on the text alone, so neither path has to exist. With a base of "/game/bin/",
	// "/game/data/a.txt" becomes "../data/a.txt".
	return std::filesystem::path(Path).lexically_relative(Utf8(FString(FPlatformProcess::BaseDir()))).generic_string();
}

// Standard strings let a failed list comparison print both sides readably.
std::vector<std::string> Std(const TArray<FString>& Lines)
{
	std::vector<std::string> Out;
	for (const FString& L : Lines) Out.push_back(Utf8(L));
	return Out;
}
} // namespace

// Gives each dialog test a scripted host with no leftovers and a live game window to own the
// dialogs. A test queues answers, calls a library function by name through FLibraryCall, then
// checks both the returned values and the record of the dialog as it was shown. The host's answers
// and records are static state, so it is reset on both sides of every test.
class FDialogTest : public FFileSystemLibraryTest
{
protected:
	void SetUp() override
	{
		FFileSystemLibraryTest::SetUp();
		FScriptedDialogHost::Reset();
		Window = MakeShared<SWindow>();
		Viewport = NewObject<UGameViewportClient>(GEngine);
		Viewport->SetViewportWindow(Window);
		// The owner window is looked up through the engine's viewport, so this must be in place
		// before a test opens a dialog.
		GEngine->GameViewport = Viewport;
	}
	void TearDown() override
	{
		// Running after every test, these two counts also cover the cancel and failure paths: each
		// must release its COM objects and the memory taken from the COM task allocator.
		EXPECT_EQ(GetLiveComObjectCount(), 0);
		EXPECT_EQ(GetCoTaskMemBlocksInUse(), 0);
		FScriptedDialogHost::Reset();
		// The engine outlives the test and must not go on pointing at this test's viewport.
		GEngine->GameViewport = nullptr;
		FFileSystemLibraryTest::TearDown();
	}
	// Dereferences Window, so it cannot be called once a test has reset that pointer.
	HWND OwnerHandle() const { return static_cast<HWND>(Window->GetNativeWindow()->GetOSWindowHandle()); }
	// With nothing shown, this records a failure and returns a default record, because Last()
	// needs a non-empty array. An ASSERT cannot be used here, as it would return without a value.
	FScriptedDialogRecord LastDialog() const
	{
		const TArray<FScriptedDialogRecord> Shown = FScriptedDialogHost::GetShownDialogs();
		EXPECT_GT(Shown.Num(), 0);
		return Shown.Num() ? Shown.Last() : FScriptedDialogRecord();
	}

	TSharedPtr<SWindow> Window;
	UGameViewportClient* Viewport = nullptr;
};

TEST_F(FDialogTest, OpenFileDialogIsSetUpAndAnswersRelativePaths)
{
	WriteBytes(TEXT("a.txt"), "x");
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({At(TEXT("a.txt"))}));
	FLibraryCall Call(TEXT("OpenFileSelectDialog"));
	Call.Set<FString>(TEXT("DialogTitle"), FString(TEXT("Pick one")))
		.Set<FString>(TEXT("DefaultPath"), Root)
		.Set<FString>(TEXT("FileTypes"), FString(TEXT("Text files|*.txt;*.log|All files|*.*")))
		.Run();
	ASSERT_TRUE(Call.Result());
	EXPECT_EQ(Utf8(Call.Get<FString>(TEXT("FilePath"))), RelativeToExecutable(NativeAt(TEXT("a.txt"))));

	const FScriptedDialogRecord Shown = LastDialog();
	EXPECT_EQ(Shown.Kind, EScriptedDialogKind::FileOpen);
	EXPECT_EQ(Utf8(Shown.Title), "Pick one");
	// Root is written with "/", while the shell is expected to receive the folder with "\".
	FString Backslashed = Root;
	Backslashed.ReplaceCharInline('/', '\\');
	EXPECT_EQ(Utf8(Shown.Folder), Utf8(Backslashed));
	EXPECT_EQ(Shown.Filters, (TArray<FScriptedDialogFilter>{{TEXT("Text files"), TEXT("*.txt;*.log")}, {TEXT("All files"), TEXT("*.*")}}));
	// Compared as a whole, so an extra option fails as surely as a missing one. FOS_NOCHANGEDIR
	// keeps browsing from changing the process's working folder, on which other relative paths
	// depend.
	EXPECT_EQ(Shown.Options, uint32(FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST));
	EXPECT_FALSE(Shown.bFileNameSet);
	EXPECT_EQ(Shown.Owner, OwnerHandle());
	// Without this, two null handles would satisfy the comparison above.
	EXPECT_NE(Shown.Owner, nullptr);
}

TEST_F(FDialogTest, PathsOnAnotherDriveStayAbsoluteWithSlashes)
{
	// No relative path leads from one drive to another, so only the separators are expected to
	// change.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({TEXT("D:\\Media\\clip one.mp4")}));
	FLibraryCall Call(TEXT("OpenFileSelectDialog"));
	Call.Run();
	ASSERT_TRUE(Call.Result());
	EXPECT_EQ(Utf8(Call.Get<FString>(TEXT("FilePath"))), "D:/Media/clip one.mp4");
	// No default path given, and none that the shell can parse: the dialog opens wherever it likes.
	EXPECT_EQ(Utf8(LastDialog().Folder), "");

	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({TEXT("D:\\x")}));
	FLibraryCall(TEXT("OpenFileSelectDialog")).Set<FString>(TEXT("DefaultPath"), FString(TEXT("Z:\\not\\here"))).Run();
	EXPECT_EQ(Utf8(LastDialog().Folder), "");
	// Both calls reached the dialog: a default folder that cannot be parsed is dropped rather than
	// failing the call.
	EXPECT_EQ(FScriptedDialogHost::GetShownDialogs().Num(), 2);

	// A relative default folder is taken against the executable's folder, not the working folder.
	FString ExecutableFolder = FString(FPlatformProcess::BaseDir()).LeftChop(1);
	// BaseDir ends with a separator, which LeftChop removed so that the last folder name can be
	// read. For "/game/bin" this gives "../bin", which leads back to the same folder when taken
	// from the executable's folder.
	const FString Relative = FString(TEXT("../")) + FPaths::GetCleanFilename(ExecutableFolder);
	// Checks the premise: if the path also existed from the working folder, the test could not
	// tell which base was used.
	ASSERT_FALSE(std::filesystem::exists(Utf8(Relative)));
	FLibraryCall(TEXT("OpenFileSelectDialog")).Set<FString>(TEXT("DefaultPath"), Relative).Run();
	ExecutableFolder.ReplaceCharInline('/', '\\');
	EXPECT_EQ(Utf8(LastDialog().Folder), Utf8(ExecutableFolder));
}

TEST_F(FDialogTest, FileTypesArePairsOrNothing)
{
	struct FCase { const TCHAR* FileTypes; TArray<FScriptedDialogFilter> Filters; };
	// An odd number of parts gives no filters at all: "Text|*.txt|Second" has three, so even its
	// complete first pair is dropped. Empty parts do not count, so "||Text||*.txt||" comes down to
	// two parts and one filter.
	const FCase Cases[] = {
		{TEXT(""), {}},
		{TEXT("Text|*.txt|Second"), {}},
		{TEXT("Only a description"), {}},
		{TEXT("||Text||*.txt||"), {{TEXT("Text"), TEXT("*.txt")}}},
		{TEXT("A|*.a|B|*.b;*.bb"), {{TEXT("A"), TEXT("*.a")}, {TEXT("B"), TEXT("*.b;*.bb")}}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.FileTypes));
		FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Cancel());
		FLibraryCall(TEXT("OpenFileSelectDialog")).Set<FString>(TEXT("FileTypes"), FString(Case.FileTypes)).Run();
		const FScriptedDialogRecord Shown = LastDialog();
		// The types are handed over even when the list is empty, so this holds for the cases
		// without filters too.
		EXPECT_TRUE(Shown.bFileTypesSet);
		EXPECT_EQ(Shown.Filters, Case.Filters);
	}
}

TEST_F(FDialogTest, FailuresLeaveEveryOutputAsItWas)
{
	struct FCase { const char* Label; TFunction<void()> Arrange; };
	FFileSystemLibraryModule& Module = FModuleManager::GetModuleChecked<FFileSystemLibraryModule>(TEXT("FileSystemLibrary"));
	// Kept because the last case sets the module's pointer to null, and it has to be put back
	// after each call.
	INativeFileDialogs* const Dialogs = Module.FileDialogs;
	const FCase Cases[] = {
		{"cancel", [] { FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Cancel()); }},
		{"nobody answers", [] {}},
		{"show fails", [] { FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Fail()); }},
		{"no file-system path", [] { FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({VirtualLocation})); }},
		{"dialog cannot be made", [] { FScriptedDialogHost::SetDialogCreationFails(true); }},
		{"no dialog object", [&Module] { Module.FileDialogs = nullptr; }},
	};
	const TArray<FString> Kept = {TEXT("kept")};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		// Each function has one output, either a string or a list; the null name marks the kind it
		// lacks.
		struct FCall { const TCHAR* Function; const TCHAR* StringOut; const TCHAR* ListOut; };
		for (const FCall& C : {FCall{TEXT("OpenFileSelectDialog"), TEXT("FilePath"), nullptr}, FCall{TEXT("OpenSaveFileDialog"), TEXT("SaveToPath"), nullptr},
				 FCall{TEXT("OpenFolderSelectDialog"), TEXT("FolderPath"), nullptr}, FCall{TEXT("OpenFileMultiSelectDialog"), nullptr, TEXT("FilePaths")},
				 FCall{TEXT("OpenFolderMultiSelectDialog"), nullptr, TEXT("Directories")}})
		{
			SCOPED_TRACE(Utf8(C.Function));
			// Must come before Arrange. Otherwise a creation failure or an unused answer from the
			// previous call would carry over and decide this one.
			FScriptedDialogHost::Reset();
			Case.Arrange();
			FLibraryCall Call(C.Function);
			// The outputs start with a known value, so clearing them on failure shows up just as
			// writing to them does.
			if (C.StringOut) Call.Set<FString>(C.StringOut, FString(TEXT("kept")));
			if (C.ListOut) Call.Set<TArray<FString>>(C.ListOut, Kept);
			Call.Run();
			EXPECT_FALSE(Call.Result());
			if (C.StringOut)
			{
				EXPECT_EQ(Utf8(Call.Get<FString>(C.StringOut)), "kept");
			}
			if (C.ListOut)
			{
				EXPECT_EQ(Std(Call.Get<TArray<FString>>(C.ListOut)), (std::vector<std::string>{"kept"}));
			}
			// Only EXPECT checks come before this in the loop, and they do not return early, so
			// the pointer is restored even when a check fails.
			Module.FileDialogs = Dialogs;
		}
	}
}

TEST_F(FDialogTest, MultiSelectAppendsAcrossCallsAndSkipsVirtualItems)
{
	// The virtual item sits between two real ones, so the test shows that it is skipped without
	// ending the list or failing the call.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({At(TEXT("a.png")), VirtualLocation, TEXT("D:\\b.png")}));
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({At(TEXT("c.png"))}));
	TArray<FString> Paths = {TEXT("earlier")};
	for (int32 Round = 0; Round < 2; ++Round)
	{
		FLibraryCall Call(TEXT("OpenFileMultiSelectDialog"));
		Call.Set<TArray<FString>>(TEXT("FilePaths"), Paths).Set<bool>(TEXT("AllowMultiSelect"), true).Run();
		EXPECT_TRUE(Call.Result());
		// The result becomes the next round's input. The list grows from one entry to three in the
		// first round and to four in the second, with the oldest first.
		Paths = Call.Get<TArray<FString>>(TEXT("FilePaths"));
		EXPECT_EQ(LastDialog().Options, uint32(FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT));
	}
	EXPECT_EQ(Std(Paths), (std::vector<std::string>{"earlier", RelativeToExecutable(NativeAt(TEXT("a.png"))), "D:/b.png",
		RelativeToExecutable(NativeAt(TEXT("c.png")))}));

	// Without multi-select the dialog gives one item and keeps its options.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({TEXT("D:\\one"), TEXT("D:\\two")}));
	FLibraryCall Single(TEXT("OpenFileMultiSelectDialog"));
	Single.Set<bool>(TEXT("AllowMultiSelect"), false).Run();
	EXPECT_TRUE(Single.Result());
	EXPECT_EQ(Std(Single.Get<TArray<FString>>(TEXT("FilePaths"))), (std::vector<std::string>{"D:/one"}));
	EXPECT_EQ(LastDialog().Options, uint32(FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST));
}

TEST_F(FDialogTest, SaveAddsTheChosenFiltersExtensionOnlyToNamesWithout)
{
	const FString FileTypes = TEXT("Text|*.txt|Markdown|*.md|Images|*.png;*.jpg|All|*.*|Bare|txt|Star|*");
	struct FCase { const TCHAR* Typed; uint32 Filter; const char* Expected; };
	// Filters count from 1 here. Number 3 holds two patterns and gives its first, ".png"; number 5
	// is a bare "txt" and still gives ".txt"; numbers 4 and 6 are wildcards that name no
	// extension. In "D:\my.dir\report" the dot belongs to the folder, so the name still counts as
	// having no extension.
	const FCase Cases[] = {
		{TEXT("D:\\out\\report"), 1, "D:/out/report.txt"},
		{TEXT("D:\\out\\report.md"), 1, "D:/out/report.md"},
		{TEXT("D:\\out\\report"), 4, "D:/out/report"},
		{TEXT("D:\\out\\report"), 3, "D:/out/report.png"},
		{TEXT("D:\\out\\report"), 2, "D:/out/report.md"},
		{TEXT("D:\\out\\report"), 5, "D:/out/report.txt"},
		{TEXT("D:\\out\\report"), 6, "D:/out/report"},
		{TEXT("D:\\my.dir\\report"), 1, "D:/my.dir/report.txt"},
		// An index outside the filters leaves the name alone.
		{TEXT("D:\\out\\report"), 9, "D:/out/report"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Typed));
		SCOPED_TRACE(Case.Filter);
		FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Typed(Case.Typed, Case.Filter));
		FLibraryCall Call(TEXT("OpenSaveFileDialog"));
		Call.Set<FString>(TEXT("FileTypes"), FileTypes).Run();
		ASSERT_TRUE(Call.Result());
		EXPECT_EQ(Utf8(Call.Get<FString>(TEXT("SaveToPath"))), Case.Expected);
	}

	// Without filters nothing is added; on this machine's drive the result is relative.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Typed(At(TEXT("report"))));
	FLibraryCall Plain(TEXT("OpenSaveFileDialog"));
	Plain.Set<FString>(TEXT("DefaultFileName"), FString(TEXT("sub/dir\\suggested.txt"))).Run();
	ASSERT_TRUE(Plain.Result());
	// The suggested name ended in ".txt", yet "report" stays bare: the extension comes from the
	// chosen filter, not from the suggestion.
	EXPECT_EQ(Utf8(Plain.Get<FString>(TEXT("SaveToPath"))), RelativeToExecutable(NativeAt(TEXT("report"))));
	const FScriptedDialogRecord Shown = LastDialog();
	EXPECT_EQ(Shown.Kind, EScriptedDialogKind::FileSave);
	// Only the last part of "sub/dir\suggested.txt" is offered, with both kinds of separator
	// recognised.
	EXPECT_EQ(Utf8(Shown.FileName), "suggested.txt");
	// FOS_FILEMUSTEXIST is absent because a save may name a new file; the overwrite prompt covers
	// an existing one.
	EXPECT_EQ(Shown.Options, uint32(FOS_OVERWRITEPROMPT | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_NOREADONLYRETURN));
}

TEST_F(FDialogTest, FolderResultsEndWithSlash)
{
	MakeFolder(TEXT("pick"));
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({At(TEXT("pick")), TEXT("D:\\Second")}));
	FLibraryCall Select(TEXT("OpenFolderSelectDialog"));
	Select.Set<FString>(TEXT("DialogTitle"), FString(TEXT("Folder"))).Set<FString>(TEXT("DefaultPath"), Root).Run();
	ASSERT_TRUE(Select.Result());
	EXPECT_EQ(Utf8(Select.Get<FString>(TEXT("FolderPath"))), RelativeToExecutable(NativeAt(TEXT("pick"))) + "/");
	// Multi-select is on even for the single-folder function, which is why two folders could be
	// chosen above; it returns the first.
	EXPECT_EQ(LastDialog().Options, uint32(FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_PICKFOLDERS | FOS_ALLOWMULTISELECT));
	EXPECT_EQ(Utf8(LastDialog().Title), "Folder");

	// "D:\One\" already ends with a separator and must come back as "D:/One/", not with a doubled
	// slash.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({TEXT("D:\\One\\"), VirtualLocation, TEXT("D:\\Two")}));
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({TEXT("E:\\Three")}));
	TArray<FString> Folders = {TEXT("earlier/")};
	for (int32 Round = 0; Round < 2; ++Round)
	{
		FLibraryCall Multi(TEXT("OpenFolderMultiSelectDialog"));
		Multi.Set<TArray<FString>>(TEXT("Directories"), Folders).Run();
		EXPECT_TRUE(Multi.Result());
		Folders = Multi.Get<TArray<FString>>(TEXT("Directories"));
	}
	EXPECT_EQ(Std(Folders), (std::vector<std::string>{"earlier/", "D:/One/", "D:/Two/", "E:/Three/"}));
}

TEST_F(FDialogTest, OwnerIsTheGameWindowWhileItLives)
{
	FLibraryCall(TEXT("OpenFileSelectDialog")).Run();
	EXPECT_EQ(LastDialog().Owner, OwnerHandle());

	// Drops the fixture's reference while the viewport stays in place, so a viewport whose window
	// has gone must give a dialog without an owner.
	Window.Reset();
	FLibraryCall(TEXT("OpenFolderSelectDialog")).Run();
	EXPECT_EQ(LastDialog().Owner, nullptr);

	GEngine->GameViewport = nullptr;
	FLibraryCall(TEXT("OpenSaveFileDialog")).Run();
	EXPECT_EQ(LastDialog().Owner, nullptr);
}

TEST_F(FFileSystemLibraryTest, ModuleOwnsTheDialogObjectBetweenStartupAndShutdown)
{
	FFileSystemLibraryModule* Module = FModuleManager::GetModulePtr<FFileSystemLibraryModule>(TEXT("FileSystemLibrary"));
	ASSERT_NE(Module, nullptr);
	// The cast checks the concrete type, and a null pointer fails it too.
	EXPECT_NE(dynamic_cast<FNativeFileDialogs*>(Module->FileDialogs), nullptr);
	EXPECT_FALSE(Module->IsGameModule());
	EXPECT_TRUE(Module->SupportsDynamicReloading());
	EXPECT_TRUE(Module->SupportsAutomaticShutdown());

	Module->ShutdownModule();
	EXPECT_EQ(Module->FileDialogs, nullptr);
	// A second shutdown finds the pointer already null and must leave it so.
	Module->ShutdownModule();
	EXPECT_EQ(Module->FileDialogs, nullptr);
	// With no dialog object the dialog functions report failure and show nothing.
	FScriptedDialogHost::Reset();
	// The plain fixture queues no dialog answers; the empty record below, rather than the false
	// result alone, shows that the call stopped before any dialog.
	EXPECT_FALSE(FLibraryCall(TEXT("OpenFileSelectDialog")).Run().Result());
	EXPECT_EQ(FScriptedDialogHost::GetShownDialogs().Num(), 0);
	// The module is shared with the other tests, so its dialog object has to exist again before
	// this one ends.
	Module->StartupModule();
	EXPECT_NE(Module->FileDialogs, nullptr);
}
