#include "LibraryFunctionChecks.h"
#include "ZorvacastFileDialog.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "UObject/ReflectedCall.h"
#include "TestFolders.h"
#include "TestProcesses.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <DialogHost.h>
#include <commdlg.h>
#include "Windows/HideWindowsPlatformTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace
{
class MediaFileDialog : public ::testing::Test
{
protected:
	// An answer left in the queue by an earlier test would be given to this test's dialog.
	void SetUp() override { FScriptedDialogHost::Reset(); }
	void TearDown() override { FScriptedDialogHost::Reset(); }

	// Calls the dialog by name, as content does, with FilePath holding Before.
	static bool Pick(const FString& Before, FString& After)
	{
		FReflectedCall Call(UZorvacastFileDialog::StaticClass(), TEXT("OpenMediaFileDialog"));
		// The old text goes in so that a test can tell an emptied path from one that was never
		// touched.
		Call.Set(TEXT("FilePath"), Before);
		EXPECT_TRUE(Call.Invoke()) << Call.GetError().ToUtf8();
		After = Call.Get<FString>(TEXT("FilePath"));
		return Call.Get<bool>(TEXT("ReturnValue"));
	}
};

// A folder opener that writes each argument it gets on a line of a log, in a folder of the test's own.
class FolderOpening : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Scratch = std::make_unique<FScratchFolder>("zorva-explore");
		Root = Scratch->String();
		Log = Root + "/opened.log";
		const std::string Opener = Root + "/opener.sh";
		// Each start logs the number of arguments, a colon and the first argument, such as
		// "1:/tmp/x". The count reveals a path that was split at its spaces.
		std::ofstream(Opener) << "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> '" << Log << "'\n";
		// A new file is not executable by default, and the opener has to be started as a program.
		std::filesystem::permissions(Opener, std::filesystem::perms::owner_all);
		// These tests run without a started engine, so the configuration may not exist yet.
		if (!GConfig) FConfigCacheIni::InitializeConfigSystem();
		GConfig->SetString(TEXT("PlatformProcess"), TEXT("FolderOpener"), *FString(Opener.c_str()), GEngineIni);
	}
	void TearDown() override
	{
		// The entry outlives the fixture, so it is cleared before the folder with the script goes.
		GConfig->SetString(TEXT("PlatformProcess"), TEXT("FolderOpener"), TEXT(""), GEngineIni);
		Scratch.reset();
	}

	// The lines the openers wrote, once every opener started has ended.
	std::string OpenedLines() const
	{
		EXPECT_TRUE(WaitForChildProcessesToExit());
		std::ifstream In(Log);
		std::stringstream Text;
		Text << In.rdbuf();
		return Text.str();
	}
	// Whether any opener ran, once every opener started has ended.
	bool LogExists() const
	{
		EXPECT_TRUE(WaitForChildProcessesToExit());
		return std::filesystem::exists(Log);
	}

	static bool Open(const FString& Path)
	{
		FReflectedCall Call(UZorvacastFileDialog::StaticClass(), TEXT("OpenFolder"));
		Call.Set(TEXT("FolderPath"), Path);
		EXPECT_TRUE(Call.Invoke()) << Call.GetError().ToUtf8();
		return Call.Get<bool>(TEXT("ReturnValue"));
	}

	std::unique_ptr<FScratchFolder> Scratch;
	std::string Root;
	std::string Log;
};
} // namespace

TEST_F(MediaFileDialog, AsksWithTheMediaFiltersAndReturnsTheChosenPathAsGiven)
{
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({TEXT("C:\\Media\\clip.mp4")}));
	FString Path;
	ASSERT_TRUE(Pick(TEXT("old text"), Path));
	EXPECT_TRUE(Path.Equals(TEXT("C:\\Media\\clip.mp4"), ESearchCase::CaseSensitive)) << Path.ToUtf8();

	const TArray<FScriptedDialogRecord> Shown = FScriptedDialogHost::GetShownDialogs();
	ASSERT_EQ(Shown.Num(), 1);
	const FScriptedDialogRecord& Request = Shown[0];
	EXPECT_EQ(Request.Kind, EScriptedDialogKind::OpenFileName);
	// Pairs of label and patterns, each string ended by a NUL. It has to be an array, not a
	// pointer, so that sizeof counts past the embedded NULs.
	static constexpr char16_t Filter[] =
		u"Media Files\0*.png;*.jpg;*.jpeg;*.bmp;*.mp4;*.mov;*.avi;*.mkv;*.webm\0"
		u"Image Files\0*.png;*.jpg;*.jpeg;*.bmp\0"
		u"Video Files\0*.mp4;*.mov;*.avi;*.mkv;*.webm\0"
		u"All Files\0*.*\0";
	// The literal's own terminator is the list's second NUL.
	const std::u16string Expected(Filter, sizeof(Filter) / sizeof(char16_t));
	// Compared over the full length; a comparison of C strings would stop after "Media Files".
	EXPECT_TRUE(std::u16string(Request.RawFilterList.GetData(), size_t(Request.RawFilterList.Num())) == Expected);
	EXPECT_EQ(Request.StructSize, sizeof(OPENFILENAMEW));
	EXPECT_EQ(Request.Owner, nullptr);
	// The dialog counts filters from 1, so the media filter is the one preselected.
	EXPECT_EQ(Request.FilterIndex, 1u);
	// 0x1000 for an existing file, 0x800 for an existing path and 0x8 for keeping the current
	// directory add up to 0x1808.
	EXPECT_EQ(Request.Options, 0x1808u);
	EXPECT_EQ(Request.Options, DWORD(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR));
	EXPECT_EQ(Request.MaxFile, 260u);
	// The dialog takes the buffer's first content as the proposed file name, so leftover bytes
	// would show up there.
	EXPECT_TRUE(Request.bFileBufferZeroed);
	EXPECT_FALSE(Request.bTitleSet);
	EXPECT_TRUE(Request.Folder.IsEmpty());
}

TEST_F(MediaFileDialog, CancelAndFailureLeaveAnEmptyPath)
{
	FString Path;
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Cancel());
	EXPECT_FALSE(Pick(TEXT("C:\\previous.mp4"), Path));
	EXPECT_TRUE(Path.IsEmpty());

	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Fail());
	EXPECT_FALSE(Pick(TEXT("C:\\previous.mp4"), Path));
	EXPECT_TRUE(Path.IsEmpty());

	// A path longer than the 260-character buffer cannot be returned.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({FString(TEXT("C:\\")) + FString::ChrN(300, 'a') + TEXT(".mp4")}));
	// 3 + 300 + 4 characters make 307, more than the buffer holds.
	EXPECT_FALSE(Pick(TEXT("C:\\previous.mp4"), Path));
	EXPECT_TRUE(Path.IsEmpty());

	// With no user to answer the dialog is closed.
	EXPECT_FALSE(UZorvacastFileDialog::OpenMediaFileDialog(Path));
	// One dialog for each of the four calls: no failure makes the function ask again.
	EXPECT_EQ(FScriptedDialogHost::GetShownDialogs().Num(), 4);
}

TEST_F(MediaFileDialog, TypedNameOfAMissingFileIsRefusedByTheDialog)
{
	const FScratchFolder Scratch("zorva-dialog");
	const std::filesystem::path Folder = Scratch.Path();
	const std::string Existing = (Folder / "take.mov").string();
	std::ofstream(Existing) << "x";
	const FString Missing = FString((Folder / "missing.mp4").string().c_str());

	// Two answers are queued for a single call: the dialog itself refuses the first name and stays
	// open for the second.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Typed(Missing));
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Typed(FString(Existing.c_str())));
	char Before[4096];
	ASSERT_NE(::getcwd(Before, sizeof(Before)), nullptr);
	FString Path;
	EXPECT_TRUE(UZorvacastFileDialog::OpenMediaFileDialog(Path));
	EXPECT_EQ(Path, FString(Existing.c_str()));
	// One dialog, which refused the first name and took the second.
	EXPECT_EQ(FScriptedDialogHost::GetShownDialogs().Num(), 1);
	EXPECT_EQ(FScriptedDialogHost::NumPendingAnswers(), 0);
	// The process stays in its folder, wherever the user browsed.
	char After[4096];
	ASSERT_NE(::getcwd(After, sizeof(After)), nullptr);
	EXPECT_STREQ(Before, After);
}

TEST_F(FolderOpening, ExistingFolderIsHandedToTheExplorerAsOneArgument)
{
	const std::string Folder = Root + "/Take 'one' & $HOME";
	std::filesystem::create_directory(Folder);
	ASSERT_TRUE(Open(FString(Folder.c_str())));
	EXPECT_EQ(OpenedLines(), "1:" + Folder + "\n");
}

TEST_F(FolderOpening, RelativePathIsTakenBelowTheExecutablesFolder)
{
	const FString Name = FString::Printf(TEXT("ZorvaOpenFolder_%u"), FPlatformProcess::GetCurrentProcessId());
	const FString Full = FString(FPlatformProcess::BaseDir()) + Name;
	std::filesystem::create_directory(Full.ToUtf8());
	ASSERT_TRUE(Open(Name + TEXT("/sub/..")));
	EXPECT_EQ(OpenedLines(), "1:" + Full.ToUtf8() + "\n");
	std::filesystem::remove_all(Full.ToUtf8());
}

TEST_F(FolderOpening, EmptyMissingOrFilePathOpensNothing)
{
	const std::string File = Root + "/clip.mp4";
	std::ofstream(File) << "x";
	EXPECT_FALSE(Open(TEXT("")));
	EXPECT_FALSE(Open(FString(File.c_str())));
	EXPECT_FALSE(Open(FString((Root + "/missing").c_str())));
	EXPECT_FALSE(UZorvacastFileDialog::OpenFolder(FString(File.c_str())));
	EXPECT_FALSE(LogExists());
}

TEST(FileDialogLibrary, ReflectedAsStaticCallableFunctions)
{
	ExpectLibraryFunctions(UZorvacastFileDialog::StaticClass(), TEXT("ZorvacastFileDialog"),
		{{TEXT("OpenFolder"), {{TEXT("FolderPath"), TEXT("FString")}}, TEXT("bool")},
			{TEXT("OpenMediaFileDialog"), {{TEXT("FilePath"), TEXT("FString")}}, TEXT("bool")}});
	UFunction* Dialog = UZorvacastFileDialog::StaticClass()->FindFunctionByName(TEXT("OpenMediaFileDialog"));
	// The out and reference flags let a caller by name read the chosen path back; the const
	// reference of OpenFolder must not carry the out flag.
	EXPECT_TRUE(Dialog->GetParameters()[0]->HasAllPropertyFlags(CPF_Parm | CPF_OutParm | CPF_ReferenceParm));
	UFunction* Folder = UZorvacastFileDialog::StaticClass()->FindFunctionByName(TEXT("OpenFolder"));
	EXPECT_FALSE(Folder->GetParameters()[0]->HasAnyPropertyFlags(CPF_OutParm));
}
