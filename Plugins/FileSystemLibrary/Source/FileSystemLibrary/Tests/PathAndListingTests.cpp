// Taking paths apart, and listing folders with the suffix filter.
#include "FileSystemLibraryTestSupport.h"

#include <algorithm>

namespace
{
FString CallText(const TCHAR* Function, const FString& Path, bool bIncludeExtension = false)
{
	FLibraryCall Call(Function);
	Call.Set<FString>(TEXT("Path"), Path);
	// GetFileName is the one function of the three used here that has this parameter, so it is set
	// for that name alone and bIncludeExtension is ignored otherwise.
	if (FString(Function) == TEXT("GetFileName")) Call.Set<bool>(TEXT("IncludeExtension"), bIncludeExtension);
	return Call.Run().Text();
}

// Sorting makes the comparisons independent of the order in which the disk lists its entries.
// Duplicates stay, so a name that is returned twice must also be expected twice.
std::vector<std::string> Sorted(const TArray<FString>& Files)
{
	std::vector<std::string> Out;
	for (const FString& F : Files) Out.push_back(Utf8(F));
	std::sort(Out.begin(), Out.end());
	return Out;
}

struct FListing
{
	bool bResult;
	TArray<FString> Files;
};

// Previous is passed in as the starting content of Files and the list is read back after the call,
// which shows whether the function replaced it or left it alone.
FListing List(bool bRecursive, const FString& Folder, const FString& Filter, bool bOnlyNames, TArray<FString> Previous = {})
{
	FLibraryCall Call(bRecursive ? TEXT("GetFilesRecursivelyInDirectory") : TEXT("GetFilesInDirectory"));
	Call.Set<TArray<FString>>(TEXT("Files"), Previous)
		.Set<FString>(TEXT("PathToDirectory"), Folder)
		.Set<FString>(TEXT("ExtensionFilter"), Filter)
		.Set<bool>(TEXT("OnlyReturnFilenames"), bOnlyNames)
		.Run();
	return {Call.Result(), Call.Get<TArray<FString>>(TEXT("Files"))};
}
} // namespace

TEST_F(FFileSystemLibraryTest, PathStringsAreTakenApartAtEitherSeparator)
{
	struct FCase { const TCHAR* Path; const char* Extension; const char* Clean; const char* Base; const char* Folder; };
	// Only the last dot of the last path part counts: "archive.tar.gz" gives "gz" and
	// "archive.tar", while the dot in "my.folder/readme" gives no extension. A leading dot counts
	// too, so ".hidden" is all extension with an empty base name. The folder keeps its separators
	// as written and loses just the one before the name.
	const FCase Cases[] = {
		{TEXT("archive.tar.gz"), "gz", "archive.tar.gz", "archive.tar", ""},
		{TEXT("my.folder/readme"), "", "readme", "readme", "my.folder"},
		{TEXT("C:/a/b.txt"), "txt", "b.txt", "b", "C:/a"},
		{TEXT("C:\\a\\b.txt"), "txt", "b.txt", "b", "C:\\a"},
		{TEXT("C:/mixed\\dir/name.ext"), "ext", "name.ext", "name", "C:/mixed\\dir"},
		{TEXT("folder/"), "", "", "", "folder"},
		{TEXT(".hidden"), "hidden", ".hidden", "", ""},
		{TEXT(""), "", "", "", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Path));
		EXPECT_EQ(Utf8(CallText(TEXT("GetFileExtension"), Case.Path)), Case.Extension);
		EXPECT_EQ(Utf8(CallText(TEXT("GetFileName"), Case.Path, true)), Case.Clean);
		EXPECT_EQ(Utf8(CallText(TEXT("GetFileName"), Case.Path, false)), Case.Base);
		EXPECT_EQ(Utf8(CallText(TEXT("GetFilePath"), Case.Path)), Case.Folder);
	}
}

TEST_F(FFileSystemLibraryTest, ListingFilterIsACaseSensitiveSuffixOfTheFullPath)
{
	// "notes_txt" has no dot, so it tells a plain suffix test from an extension test: the filter
	// "txt" takes it and ".txt" does not.
	for (const TCHAR* Name : {TEXT("a.txt"), TEXT("notes_txt"), TEXT("b.TXT"), TEXT("c.log")}) WriteBytes(*(FString(TEXT("dir/")) + Name), "x");
	// A folder whose own name ends in the filter text must not be listed as a file, yet the
	// recursive listing has to go into it to find inner.txt.
	MakeFolder(TEXT("dir/sub.txt"));
	WriteBytes(TEXT("dir/sub.txt/inner.txt"), "x");

	struct FCase { const TCHAR* Filter; std::vector<std::string> Names; };
	const FCase Cases[] = {
		{TEXT(""), {"a.txt", "b.TXT", "c.log", "notes_txt"}},
		{TEXT("txt"), {"a.txt", "notes_txt"}},
		{TEXT(".txt"), {"a.txt"}},
		{TEXT(".TXT"), {"b.TXT"}},
		{TEXT("a.txt"), {"a.txt"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Filter));
		const FListing Flat = List(false, At(TEXT("dir")), Case.Filter, false);
		ASSERT_TRUE(Flat.bResult);
		std::vector<std::string> Expected;
		for (const std::string& Name : Case.Names) Expected.push_back(Utf8(At(TEXT("dir"))) + "/" + Name);
		EXPECT_EQ(Sorted(Flat.Files), Expected);
	}

	const FListing Recursive = List(true, At(TEXT("dir")), TEXT(".txt"), false);
	ASSERT_TRUE(Recursive.bResult);
	EXPECT_EQ(Sorted(Recursive.Files), (std::vector<std::string>{Utf8(At(TEXT("dir/a.txt"))), Utf8(At(TEXT("dir/sub.txt/inner.txt")))}));
}

TEST_F(FFileSystemLibraryTest, ListingFormsPathsFromTheFolderTextAsGiven)
{
	WriteBytes(TEXT("dir/a.txt"), "x");
	WriteBytes(TEXT("dir/sub/b.txt"), "x");
	struct FCase { FString Folder; std::vector<std::string> Recursive; };
	const std::string R = Utf8(Root);
	// A separator is added only where the text does not end in one. "dir" and "dir/" therefore
	// give the same paths, and "dir\" gives "dir\a.txt" with its backslash kept; deeper levels are
	// joined with "/".
	const FCase Cases[] = {
		{At(TEXT("dir")), {R + "/dir/a.txt", R + "/dir/sub/b.txt"}},
		{At(TEXT("dir/")), {R + "/dir/a.txt", R + "/dir/sub/b.txt"}},
		{At(TEXT("dir\\")), {R + "/dir\\a.txt", R + "/dir\\sub/b.txt"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Folder));
		const FListing Got = List(true, Case.Folder, FString(), false);
		ASSERT_TRUE(Got.bResult);
		EXPECT_EQ(Sorted(Got.Files), Case.Recursive);
	}

	// The empty folder text is the working folder, and its entries are bare names.
	const std::filesystem::path Previous = std::filesystem::current_path();
	// The working folder belongs to the whole process, so it is put back before the first
	// assertion that could leave the test early.
	std::filesystem::current_path(NativeAt(TEXT("dir")));
	const FListing Flat = List(false, FString(), FString(), false);
	const FListing Deep = List(true, FString(), FString(), false);
	std::filesystem::current_path(Previous);
	ASSERT_TRUE(Flat.bResult);
	EXPECT_EQ(Sorted(Flat.Files), (std::vector<std::string>{"a.txt"}));
	EXPECT_EQ(Sorted(Deep.Files), (std::vector<std::string>{"a.txt", "sub/b.txt"}));
}

TEST_F(FFileSystemLibraryTest, ListingFailuresLeaveTheListAlone)
{
	MakeFolder(TEXT("only-folders/a"));
	WriteBytes(TEXT("files/a.log"), "x");
	const TArray<FString> Previous = {TEXT("kept")};
	struct FCase { FString Folder; const TCHAR* Filter; };
	// Four ways to find nothing: no such folder, a folder holding only folders, a filter that no
	// file matches, and a file given in place of a folder. All must return false.
	const FCase Cases[] = {
		{At(TEXT("missing")), TEXT("")},
		{At(TEXT("only-folders")), TEXT("")},
		{At(TEXT("files")), TEXT(".txt")},
		{At(TEXT("files/a.log")), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		for (bool bRecursive : {false, true})
		{
			SCOPED_TRACE(Utf8(Case.Folder));
			const FListing Got = List(bRecursive, Case.Folder, Case.Filter, false, Previous);
			EXPECT_FALSE(Got.bResult);
			EXPECT_EQ(Sorted(Got.Files), (std::vector<std::string>{"kept"}));
		}
	}
	// Success replaces what the list held.
	const FListing Replaced = List(false, At(TEXT("files")), TEXT(""), false, Previous);
	EXPECT_TRUE(Replaced.bResult);
	EXPECT_EQ(Sorted(Replaced.Files), (std::vector<std::string>{Utf8(At(TEXT("files/a.log")))}));
}

TEST_F(FFileSystemLibraryTest, OnlyFilenamesDropsFolderAndLastExtension)
{
	WriteBytes(TEXT("dir/report.txt"), "x");
	// Shares its base name with report.txt, so "report" is expected twice: shortened names are not
	// merged. The archive loses just ".gz".
	WriteBytes(TEXT("dir/report.md"), "x");
	WriteBytes(TEXT("dir/sub/archive.tar.gz"), "x");
	const FListing Got = List(true, At(TEXT("dir")), FString(), true);
	ASSERT_TRUE(Got.bResult);
	EXPECT_EQ(Sorted(Got.Files), (std::vector<std::string>{"archive.tar", "report", "report"}));
}
