/*
 * Tests the library functions that name or search folders: the product folders under the user's
 * profile, the newest recording of a folder and the engine's folders as absolute paths. Profile
 * cases swap an environment variable, recording cases fill a scratch folder with files of fixed
 * modification times, and engine cases compare with the engine's own path functions. Several
 * results are fetched both directly and through reflection by name, and the last test checks the
 * reflected signatures. The environment variable belongs to the whole process, so it is put back
 * after each case.
 */
#include "LibraryFunctionChecks.h"
#include "ZorvacastDebugLibrary.h"
#include "ZorvacastFileUtils.h"
#include "ZorvacastPaths.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "UObject/ReflectedCall.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

namespace
{
// Sets USERPROFILE for one test and puts the old value back.
class ScopedUserProfile
{
public:
	// Both members are read before the body overwrites the variable. The flag is kept besides the
	// text because an unset variable and an empty one read as the same string.
	explicit ScopedUserProfile(const TCHAR* Value)
		: Old(FPlatformMisc::GetEnvironmentVariable(TEXT("USERPROFILE"))), bHadOld(std::getenv("USERPROFILE") != nullptr)
	{
		FPlatformMisc::SetEnvironmentVar(TEXT("USERPROFILE"), Value);
	}
	~ScopedUserProfile() { FPlatformMisc::SetEnvironmentVar(TEXT("USERPROFILE"), bHadOld ? *Old : TEXT("")); }

private:
	FString Old;
	bool bHadOld;
};

// Serves functions that take no parameters and return a string; the result is read from the
// reflected "ReturnValue".
FString CallLibrary(UClass* Class, const TCHAR* Function)
{
	FReflectedCall Call(Class, Function);
	EXPECT_TRUE(Call.Invoke()) << Call.GetError().ToUtf8();
	return Call.Get<FString>(TEXT("ReturnValue"));
}

// A folder of its own with files at given modification times (seconds since 1970).
class RecordingFolder : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Scratch = std::make_unique<FScratchFolder>("zorva-recordings");
		Root = Scratch->String();
	}
	void TearDown() override { Scratch.reset(); }

	void AddFile(const std::string& Name, time_t ModifiedAt)
	{
		const std::string Path = Root + "/" + Name;
		// The temporary stream closes at the end of this statement. The data is thus written
		// before Touch sets the time; a later write would replace it with the present.
		std::ofstream(Path) << "data";
		Touch(Path, ModifiedAt);
	}
	void AddFolder(const std::string& Name, time_t ModifiedAt)
	{
		const std::string Path = Root + "/" + Name;
		std::filesystem::create_directory(Path);
		Touch(Path, ModifiedAt);
	}
	static void Touch(const std::string& Path, time_t ModifiedAt)
	{
		utimbuf Times{ModifiedAt, ModifiedAt};
		// A failed ASSERT in a helper leaves only the helper, so the calling test goes on.
		ASSERT_EQ(::utime(Path.c_str(), &Times), 0);
	}
	FString Dir() const { return FString(Root.c_str()); }

	std::unique_ptr<FScratchFolder> Scratch;
	std::string Root;
};
} // namespace

TEST(ProductFolders, DocumentsAndVideosUnderTheProfile)
{
	struct FCase
	{
		const TCHAR* Profile;
		const TCHAR* Documents;
		const TCHAR* Videos;
	};
	// The first two rows differ only in the trailing backslash and expect the same result: the
	// join must not double the separator.
	const FCase Cases[] = {
		{TEXT("C:\\Users\\me"), TEXT("C:/Users/me/Documents/Zorvacast"), TEXT("C:/Users/me/Videos/Zorvacast")},
		{TEXT("C:\\Users\\me\\"), TEXT("C:/Users/me/Documents/Zorvacast"), TEXT("C:/Users/me/Videos/Zorvacast")},
		{TEXT("/home/me/"), TEXT("/home/me/Documents/Zorvacast"), TEXT("/home/me/Videos/Zorvacast")},
		// Without a profile the folders are relative.
		{TEXT(""), TEXT("Documents/Zorvacast"), TEXT("Videos/Zorvacast")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Profile).ToUtf8());
		// Lives for one pass of the loop, so the old profile is back before the next case saves it
		// again.
		ScopedUserProfile Profile(Case.Profile);
		// Letter case is compared explicitly, since == on FString ignores it.
		EXPECT_TRUE(UZorvacastPaths::GetProjectBaseDirectory().Equals(Case.Documents, ESearchCase::CaseSensitive)) << UZorvacastPaths::GetProjectBaseDirectory().ToUtf8();
		EXPECT_TRUE(UZorvacastPaths::GetRecordingBaseDirectory().Equals(Case.Videos, ESearchCase::CaseSensitive));
		EXPECT_EQ(CallLibrary(UZorvacastPaths::StaticClass(), TEXT("GetProjectBaseDirectory")), FString(Case.Documents));
		EXPECT_EQ(CallLibrary(UZorvacastPaths::StaticClass(), TEXT("GetRecordingBaseDirectory")), FString(Case.Videos));
	}
	// Neither folder is made.
	EXPECT_FALSE(FPaths::DirectoryExists(TEXT("Documents/Zorvacast")));
}

TEST_F(RecordingFolder, NewestMp4IsFoundAmongOtherFilesAndFolders)
{
	// All entries but a.mp4 and b.mp4 are newer decoys: another extension, a name where ".mp4" is
	// not the end, and a folder named like a recording. A search by time alone would return one of
	// them.
	AddFile("a.mp4", 1000000);
	AddFile("b.mp4", 2000000);
	AddFile("c.mov", 3000000);
	AddFile("notes.mp4.txt", 4000000);
	AddFolder("x.mp4", 5000000);
	const FString Expected = Dir() + TEXT("/b.mp4");
	EXPECT_EQ(UZorvacastFileUtils::GetLatestMP4InDirectory(Dir()), Expected);
	// A trailing separator doubles nothing; "\" separators come back as "/".
	EXPECT_EQ(UZorvacastFileUtils::GetLatestMP4InDirectory(Dir() + TEXT("/")), Expected);
	FString Backslashed = Dir();
	Backslashed.ReplaceCharInline('/', '\\');
	EXPECT_TRUE(UZorvacastFileUtils::GetLatestMP4InDirectory(Backslashed).Equals(Expected, ESearchCase::CaseSensitive));

	FReflectedCall Call(UZorvacastFileUtils::StaticClass(), TEXT("GetLatestMP4InDirectory"));
	Call.Set(TEXT("DirectoryPath"), Dir());
	ASSERT_TRUE(Call.Invoke()) << Call.GetError().ToUtf8();
	EXPECT_EQ(Call.Get<FString>(TEXT("ReturnValue")), Expected);
}

TEST_F(RecordingFolder, EqualTimesKeepTheFileListedFirst)
{
	AddFile("one.mp4", 2000000);
	AddFile("two.mp4", 2000000);
	// The upper-case extension is found by the listing too, but its earlier time keeps it from
	// winning.
	AddFile("three.MP4", 1000000);
	TArray<FString> Listed;
	// The order of a listing depends on the file system, so the expected file is taken from a
	// listing and not from the names. The flags ask for files and leave folders out.
	IFileManager::Get().FindFiles(Listed, *(Dir() / TEXT("*.mp4")), true, false);
	ASSERT_EQ(Listed.Num(), 3);
	// If the older file comes first, the first of the two equal ones is at index 1; otherwise it
	// is at index 0.
	const FString First = Listed[0] == TEXT("three.MP4") ? Listed[1] : Listed[0];
	EXPECT_EQ(UZorvacastFileUtils::GetLatestMP4InDirectory(Dir()), Dir() / First);
}

TEST_F(RecordingFolder, NothingToFindGivesAnEmptyPath)
{
	EXPECT_TRUE(UZorvacastFileUtils::GetLatestMP4InDirectory(Dir()).IsEmpty());
	AddFile("clip.mov", 1000000);
	// The folder matches the name pattern, so it would be returned if folders were not left out.
	AddFolder("folder.mp4", 2000000);
	EXPECT_TRUE(UZorvacastFileUtils::GetLatestMP4InDirectory(Dir()).IsEmpty());
	EXPECT_TRUE(UZorvacastFileUtils::GetLatestMP4InDirectory(Dir() / TEXT("missing")).IsEmpty());
	EXPECT_TRUE(UZorvacastFileUtils::GetLatestMP4InDirectory(TEXT("")).IsEmpty());
}

TEST(EngineFolders, FourFoldersAsAbsolutePaths)
{
	// Pairs a library function's name with the engine's value, which may still be relative; the
	// loop makes it absolute before comparing.
	const std::pair<const TCHAR*, FString> Rows[] = {
		{TEXT("GetEngineUserDir"), FPaths::EngineUserDir()},
		{TEXT("GetGameUserDir"), FPaths::ProjectUserDir()},
		{TEXT("GetProjectDir"), FPaths::ProjectDir()},
		{TEXT("GetProjectSavedDir"), FPaths::ProjectSavedDir()},
	};
	for (const auto& [Function, EngineValue] : Rows)
	{
		SCOPED_TRACE(FString(Function).ToUtf8());
		const FString Result = CallLibrary(UZorvacastDebugLibrary::StaticClass(), Function);
		EXPECT_FALSE(FPaths::IsRelative(Result)) << Result.ToUtf8();
		EXPECT_FALSE(Result.Contains(TEXT("\\")));
		EXPECT_FALSE(Result.Contains(TEXT("/../")));
		EXPECT_FALSE(Result.Contains(TEXT("/./")));
		EXPECT_EQ(Result, FPaths::ConvertRelativePathToFull(EngineValue));
	}
	EXPECT_EQ(UZorvacastDebugLibrary::GetProjectDir(), FPaths::ConvertRelativePathToFull(FPaths::ProjectDir()));
	EXPECT_EQ(UZorvacastDebugLibrary::GetProjectSavedDir(), FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir()));
}

TEST(EngineFolders, RelativeFoldersAreMadeAbsoluteAgainstTheExecutablesFolder)
{
	const FString Base(FPlatformProcess::BaseDir());
	// "Saved/.." cancels out, the backslash turns into "/" and "./" drops out, which leaves
	// "Logs/x/y" below the executable's folder.
	EXPECT_EQ(FPaths::ConvertRelativePathToFull(TEXT("Saved/../Logs\\x/./y")), Base + TEXT("Logs/x/y"));
}

TEST(FolderLibraries, ReflectedAsStaticCallableFunctions)
{
	ExpectLibraryFunctions(UZorvacastPaths::StaticClass(), TEXT("ZorvacastPaths"),
		{{TEXT("GetProjectBaseDirectory"), {}, TEXT("FString")}, {TEXT("GetRecordingBaseDirectory"), {}, TEXT("FString")}});
	ExpectLibraryFunctions(UZorvacastFileUtils::StaticClass(), TEXT("ZorvacastFileUtils"),
		{{TEXT("GetLatestMP4InDirectory"), {{TEXT("DirectoryPath"), TEXT("FString")}}, TEXT("FString")}});
	ExpectLibraryFunctions(UZorvacastDebugLibrary::StaticClass(), TEXT("ZorvacastDebugLibrary"),
		{{TEXT("GetEngineUserDir"), {}, TEXT("FString")}, {TEXT("GetGameUserDir"), {}, TEXT("FString")},
			{TEXT("GetProjectDir"), {}, TEXT("FString")}, {TEXT("GetProjectSavedDir"), {}, TEXT("FString")}});
}
