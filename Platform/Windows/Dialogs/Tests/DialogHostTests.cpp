// The scripted host behind the classic open-file dialog and the shell items.
#include "CoreMinimal.h"
#include "DialogHost.h"
#include "Unknwn.h"
#include "commdlg.h"
#include "shobjidl.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// A request with ordinary settings that a test can alter before the call. Ofn points into the
// object's own Buffer, so a copy would still write to the buffer of the original: use it in place.
struct FClassicDialog
{
	WCHAR Buffer[260] = {};
	OPENFILENAMEW Ofn = {};
	// Name and pattern alternate, each ended by a NUL. The last written \0 ends "*.*", and the
	// literal's implicit NUL then forms the empty text that closes the list.
	static constexpr WCHAR Filter[] = u"Media Files\0*.png;*.mp4\0All Files\0*.*\0";

	FClassicDialog()
	{
		Ofn.lStructSize = sizeof(OPENFILENAMEW);
		Ofn.lpstrFilter = Filter;
		Ofn.nFilterIndex = 1;
		Ofn.lpstrFile = Buffer;
		Ofn.nMaxFile = 260;
		Ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
	}
	// Reads up to the first NUL, so an untouched buffer gives an empty string.
	std::string Chosen() const { return FString(reinterpret_cast<const TCHAR*>(Buffer)).ToUtf8(); }
};

class FDialogHostTest : public testing::Test
{
protected:
	void SetUp() override { FScriptedDialogHost::Reset(); }
	void TearDown() override
	{
		FScriptedDialogHost::Reset();
		EXPECT_EQ(GetLiveComObjectCount(), 0);
		EXPECT_EQ(GetCoTaskMemBlocksInUse(), 0);
	}
};
} // namespace

TEST_F(FDialogHostTest, ClassicDialogRecordsItsSetUpAndReturnsThePathAsGiven)
{
	// The 2 stands for the user switching to "All Files"; the request itself starts at filter 1.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({TEXT("C:\\Media\\clip.mp4")}, 2));
	FClassicDialog Dialog;
	ASSERT_TRUE(GetOpenFileNameW(&Dialog.Ofn));
	EXPECT_EQ(Dialog.Chosen(), "C:\\Media\\clip.mp4");
	// The offset of the file name within the path: "C:\Media\" is 9 characters long, so "clip.mp4"
	// starts at index 9.
	EXPECT_EQ(Dialog.Ofn.nFileOffset, 9);
	EXPECT_EQ(Dialog.Ofn.nFilterIndex, 2u);

	// GetShownDialogs returns its array by value, so the record is copied out before that
	// temporary goes away.
	const FScriptedDialogRecord Shown = FScriptedDialogHost::GetShownDialogs()[0];
	EXPECT_EQ(Shown.Kind, EScriptedDialogKind::OpenFileName);
	EXPECT_EQ(Shown.Filters, (TArray<FScriptedDialogFilter>{{TEXT("Media Files"), TEXT("*.png;*.mp4")}, {TEXT("All Files"), TEXT("*.*")}}));
	// OFN_FILEMUSTEXIST 0x1000, OFN_PATHMUSTEXIST 0x800 and OFN_NOCHANGEDIR 0x8 add up to 0x1808.
	EXPECT_EQ(Shown.Options, uint32(0x1808));
	// Still 1, although Ofn now holds 2: the record keeps the request, not the answer.
	EXPECT_EQ(Shown.FilterIndex, 1u);
	EXPECT_EQ(Shown.MaxFile, 260u);
	EXPECT_TRUE(Shown.bFileBufferZeroed);
	EXPECT_FALSE(Shown.bTitleSet);
	EXPECT_EQ(Shown.Owner, nullptr);
}

TEST_F(FDialogHostTest, ClassicDialogCancelFailureAndRefusals)
{
	// Nothing is queued, so the host cancels. Zero with an extended error of 0 is what sets a
	// cancel apart from the failures below.
	FClassicDialog Cancelled;
	EXPECT_FALSE(GetOpenFileNameW(&Cancelled.Ofn));
	EXPECT_EQ(CommDlgExtendedError(), 0u);
	EXPECT_EQ(Cancelled.Chosen(), "");

	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Fail());
	FClassicDialog Failed;
	EXPECT_FALSE(GetOpenFileNameW(&Failed.Ofn));
	EXPECT_NE(CommDlgExtendedError(), 0u);

	// 300 characters cannot fit the buffer of 260, so the call fails although the user did choose
	// a file.
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Choose({FString::ChrN(300, 'a')}));
	FClassicDialog TooLong;
	EXPECT_FALSE(GetOpenFileNameW(&TooLong.Ofn));
	EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);

	// A typed name of a missing file is refused by the dialog, which then takes the user's next answer.
	const FScratchFolder Scratch("zorva-dialog-host");
	const std::filesystem::path Existing = Scratch.Path() / "existing.mp4";
	// The unnamed stream closes at the end of the statement, so the file is on disk before the
	// dialog looks for it.
	std::ofstream(Existing) << "x";
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Typed(TEXT("/no/such/file.mp4")));
	FScriptedDialogHost::QueueAnswer(FScriptedDialogAnswer::Typed(FString(Existing.string())));
	// One call uses up both answers; the path checked below shows that the second one was taken.
	FClassicDialog Typed;
	EXPECT_TRUE(GetOpenFileNameW(&Typed.Ofn));
	EXPECT_EQ(Typed.Chosen(), Existing.string());

	FClassicDialog WrongSize;
	// With no answer queued a plain cancel would also return zero, so only the error code proves
	// that the size was checked.
	WrongSize.Ofn.lStructSize = 12;
	EXPECT_FALSE(GetOpenFileNameW(&WrongSize.Ofn));
	EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(FDialogHostTest, ShellItemsExistOnlyForPathsThatExist)
{
	const std::string Temp = std::filesystem::temp_directory_path().string();
	IShellItem* Item = nullptr;
	ASSERT_EQ(SHCreateItemFromParsingName(*FString(Temp), nullptr, IID_PPV_ARGS(&Item)), S_OK);
	LPWSTR Name = nullptr;
	ASSERT_EQ(Item->GetDisplayName(SIGDN_FILESYSPATH, &Name), S_OK);
	EXPECT_EQ(FString(reinterpret_cast<const TCHAR*>(Name)).ToUtf8(), Temp);
	CoTaskMemFree(Name);
	Item->Release();

	// Starts as a non-null value so that the check below proves the failing call cleared it.
	IShellItem* Missing = reinterpret_cast<IShellItem*>(0x1);
	EXPECT_TRUE(FAILED(SHCreateItemFromParsingName(u"Q:\\nowhere", nullptr, IID_PPV_ARGS(&Missing))));
	EXPECT_EQ(Missing, nullptr);
}

TEST_F(FDialogHostTest, DialogObjectsAnswerTheirInterfacesAndFollowTheHost)
{
	IFileOpenDialog* Open = nullptr;
	ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, reinterpret_cast<void**>(&Open)), S_OK);
	IFileSaveDialog* NotASaveDialog = nullptr;
	EXPECT_EQ(Open->QueryInterface(IID_IFileSaveDialog, reinterpret_cast<void**>(&NotASaveDialog)), E_NOINTERFACE);
	IFileDialog* AsDialog = nullptr;
	ASSERT_EQ(Open->QueryInterface(IID_IFileDialog, reinterpret_cast<void**>(&AsDialog)), S_OK);
	// QueryInterface added a reference of its own; Open still holds the first one.
	AsDialog->Release();
	EXPECT_EQ(Open->Show(nullptr), HRESULT_FROM_WIN32(ERROR_CANCELLED));
	Open->Release();

	// The setting lasts until the next Reset, which TearDown performs.
	FScriptedDialogHost::SetDialogCreationFails(true);
	IFileSaveDialog* Save = nullptr;
	EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog, reinterpret_cast<void**>(&Save))));
	EXPECT_EQ(Save, nullptr);
}
