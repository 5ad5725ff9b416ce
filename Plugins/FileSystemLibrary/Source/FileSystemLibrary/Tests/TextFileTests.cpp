// Text files read and written line by line.
#include "FileSystemLibraryTestSupport.h"
#include "TestFolders.h"

#include <sys/stat.h>

namespace
{
// Keeps the return value together with the array as the call left it, so a test can check that a
// failed load also left its output alone.
struct FLoaded
{
	bool bResult;
	TArray<FString> Lines;
};

// Previous fills the output parameter before the call; a load that clears or overwrites it on
// failure would show in the returned Lines.
FLoaded LoadLines(const FString& Path, TArray<FString> Previous = {})
{
	FLibraryCall Call(TEXT("LoadTextFileToStringArray"));
	Call.Set<TArray<FString>>(TEXT("FileContent"), Previous).Set<FString>(TEXT("PathToFile"), Path).Run();
	return {Call.Result(), Call.Get<TArray<FString>>(TEXT("FileContent"))};
}

bool Save(const FString& Path, const TArray<FString>& Lines)
{
	return FLibraryCall(TEXT("SaveStringArrayToFile")).Set<FString>(TEXT("PathToFile"), Path).Set<TArray<FString>>(TEXT("FileContent"), Lines).Run().Result();
}

// With a file of x, y and Lines of a, b, true gives a, b, x, y and false gives x, y, a, b.
bool Append(const FString& Path, const TArray<FString>& Lines, bool bFileAfterLines)
{
	return FLibraryCall(TEXT("AppendStringArrayToFile"))
		.Set<FString>(TEXT("PathToFile"), Path)
		.Set<TArray<FString>>(TEXT("FileContent"), Lines)
		.Set<bool>(TEXT("AppendFileToStringArray"), bFileAfterLines)
		.Run()
		.Result();
}

// Index counts the file's present lines: 0 puts Lines before the first one, and the line count
// itself, still valid, puts them after the last.
bool Insert(const FString& Path, const TArray<FString>& Lines, int32 Index)
{
	return FLibraryCall(TEXT("InsertStringArrayToFile"))
		.Set<FString>(TEXT("PathToFile"), Path)
		.Set<TArray<FString>>(TEXT("FileContent"), Lines)
		.Set<int32>(TEXT("InsertAtIndex"), Index)
		.Run()
		.Result();
}

// Standard strings make the list comparisons exact; FString's own == ignores case.
std::vector<std::string> Std(const TArray<FString>& Lines)
{
	std::vector<std::string> Out;
	for (const FString& L : Lines) Out.push_back(Utf8(L));
	return Out;
}
} // namespace

TEST_F(FFileSystemLibraryTest, ReadingSplitsAtEveryKindOfLineBreak)
{
	struct FCase { const char* Bytes; std::vector<std::string> Lines; };
	// A break ends a line instead of separating two, so a break at the very end adds no empty
	// line, and \r\n counts once. The fifth case therefore has four lines: a, empty, b, empty.
	const FCase Cases[] = {
		{"\n", {""}},
		{"a\r\nb\r\n", {"a", "b"}},
		{"a\nb", {"a", "b"}},
		{"a\rb\r", {"a", "b"}},
		{"a\n\nb\r\n\r\n", {"a", "", "b", ""}},
		{"\r\n\n", {"", ""}},
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Bytes);
		const FString Name = FString::Printf(TEXT("case%d.txt"), Index++);
		WriteBytes(*Name, Case.Bytes);
		const FLoaded Got = LoadLines(At(*Name));
		EXPECT_TRUE(Got.bResult);
		EXPECT_EQ(Std(Got.Lines), Case.Lines);
	}
}

TEST_F(FFileSystemLibraryTest, ReadFailuresLeaveTheOutputAlone)
{
	// Three ways to fail: a file that exists but holds no bytes, a folder where a file is
	// expected, and a path with nothing there.
	WriteBytes(TEXT("empty.txt"), "");
	MakeFolder(TEXT("dir"));
	for (const TCHAR* Name : {TEXT("empty.txt"), TEXT("dir"), TEXT("missing.txt")})
	{
		SCOPED_TRACE(Utf8(Name));
		const FLoaded Lines = LoadLines(At(Name), {TEXT("kept")});
		EXPECT_FALSE(Lines.bResult);
		EXPECT_EQ(Std(Lines.Lines), (std::vector<std::string>{"kept"}));

		FLibraryCall Text(TEXT("LoadTextFileToString"));
		Text.Set<FString>(TEXT("FileContent"), FString(TEXT("kept"))).Set<FString>(TEXT("PathToFile"), At(Name)).Run();
		EXPECT_FALSE(Text.Result());
		EXPECT_EQ(Utf8(Text.Get<FString>(TEXT("FileContent"))), "kept");

		// Neither appending nor inserting creates or changes the file.
		EXPECT_FALSE(Append(At(Name), {TEXT("x")}, false));
		EXPECT_FALSE(Insert(At(Name), {TEXT("x")}, 0));
	}
	EXPECT_EQ(ReadBytes(TEXT("empty.txt")), "");
	EXPECT_FALSE(Exists(TEXT("missing.txt")));
}

TEST_F(FFileSystemLibraryTest, LoadToStringEndsEveryLineWithNewline)
{
	// The first break loses its \r, and b gains a newline that the file does not have.
	WriteBytes(TEXT("ab.txt"), "a\r\nb");
	FLibraryCall Text(TEXT("LoadTextFileToString"));
	Text.Set<FString>(TEXT("PathToFile"), At(TEXT("ab.txt"))).Run();
	EXPECT_TRUE(Text.Result());
	EXPECT_EQ(Utf8(Text.Get<FString>(TEXT("FileContent"))), "a\nb\n");
}

TEST_F(FFileSystemLibraryTest, SavingWritesCrLfAfterEveryLineAndPicksTheEncoding)
{
	EXPECT_TRUE(Save(At(TEXT("ascii.txt")), {TEXT("one"), TEXT(""), TEXT("three")}));
	// The empty middle line still gets its own break, so three lines give three breaks.
	EXPECT_EQ(ReadBytes(TEXT("ascii.txt")), "one\r\n\r\nthree\r\n");
	// The extra parentheses keep the commas inside the braces from splitting the macro's
	// arguments.
	EXPECT_EQ(Std(LoadLines(At(TEXT("ascii.txt"))).Lines), (std::vector<std::string>{"one", "", "three"}));

	// One character above 127 makes the whole file UTF-16 little-endian with a byte-order mark.
	const FString Wide(std::u16string(u"gr\u00FCn \u6C34"));
	EXPECT_TRUE(Save(At(TEXT("wide.txt")), {TEXT("ab"), Wide}));
	const std::string Bytes = ReadBytes(TEXT("wide.txt"));
	ASSERT_GE(Bytes.size(), 2u);
	// The length is given because the text holds zero bytes, where a plain C string would end. The
	// literal is split after \xFE because the a that follows is a hex digit and would join the
	// escape.
	EXPECT_EQ(Bytes.substr(0, 8), std::string("\xFF\xFE" "a\0b\0\r\0", 8));
	// Two bytes of mark, then two for each UTF-16 unit: 2 for ab, 2 for its break, 6 for Wide and
	// 2 for its break, 26 bytes in all.
	EXPECT_EQ(Bytes.size(), 2 + 2 * (2 + 2 + Wide.Len() + 2));
	const FLoaded Back = LoadLines(At(TEXT("wide.txt")));
	// Stops the test here on a wrong count, since the next line indexes the second element.
	ASSERT_EQ(Back.Lines.Num(), 2);
	EXPECT_TRUE(Back.Lines[1].Equals(Wide, ESearchCase::CaseSensitive));

	// An empty list writes a zero-byte file, which then reads as a failure.
	EXPECT_TRUE(Save(At(TEXT("wide.txt")), {}));
	EXPECT_EQ(ReadBytes(TEXT("wide.txt")), "");
	EXPECT_FALSE(LoadLines(At(TEXT("wide.txt"))).bResult);

	// A folder in the way fails the write.
	MakeFolder(TEXT("dir"));
	EXPECT_FALSE(Save(At(TEXT("dir")), {TEXT("x")}));
}

TEST_F(FFileSystemLibraryTest, AppendAndInsertDirections)
{
	struct FCase { const char* Label; TFunction<bool(const FString&)> Change; std::vector<std::string> Lines; };
	const TArray<FString> Added = {TEXT("a"), TEXT("b")};
	const FCase Cases[] = {
		{"file after list", [&](const FString& P) { return Append(P, Added, true); }, {"a", "b", "x", "y"}},
		{"list after file", [&](const FString& P) { return Append(P, Added, false); }, {"x", "y", "a", "b"}},
		{"insert at 0", [&](const FString& P) { return Insert(P, Added, 0); }, {"a", "b", "x", "y"}},
		{"insert at 1", [&](const FString& P) { return Insert(P, Added, 1); }, {"x", "a", "b", "y"}},
		{"insert at end", [&](const FString& P) { return Insert(P, Added, 2); }, {"x", "y", "a", "b"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		// Written afresh for each case, because the case before has changed it.
		WriteBytes(TEXT("xy.txt"), "x\ny\n");
		EXPECT_TRUE(Case.Change(At(TEXT("xy.txt"))));
		EXPECT_EQ(Std(LoadLines(At(TEXT("xy.txt"))).Lines), Case.Lines);
	}

	// An index outside the file's lines is refused and the file keeps its bytes.
	for (int32 Index : {-1, 3, 1000})
	{
		SCOPED_TRACE(Index);
		WriteBytes(TEXT("xy.txt"), "x\ny\n");
		EXPECT_FALSE(Insert(At(TEXT("xy.txt")), Added, Index));
		// Compares bytes, not lines: a rewrite with the same lines but other line breaks would
		// pass a comparison of lines.
		EXPECT_EQ(ReadBytes(TEXT("xy.txt")), "x\ny\n");
	}
}

TEST_F(FFileSystemLibraryTest, AFullDiskLeavesTheOldFileAsItWas)
{
	WriteBytes(TEXT("notes.txt"), "first\r\nsecond\r\n");
	const std::string Before = ReadBytes(TEXT("notes.txt"));
	TArray<FString> Long;
	// Each line has over 50 characters, so the list needs more than 100,000 bytes against a limit
	// of 4096.
	for (int32 I = 0; I < 2000; ++I) Long.Add(FString::Printf(TEXT("line %d of a file longer than the disk has room for"), I));
	// They start as true so that only a call that really returned false passes the checks, which
	// wait until Limit has gone out of scope.
	bool bSaved = true, bAppended = true, bInserted = true;
	{
		FScopedFileSizeLimit Limit(4096);
		// Without the limit in force the three writes could succeed, and the checks below would
		// prove nothing.
		ASSERT_TRUE(Limit.IsSet());
		bSaved = Save(At(TEXT("notes.txt")), Long);
		bAppended = Append(At(TEXT("notes.txt")), Long, false);
		bInserted = Insert(At(TEXT("notes.txt")), Long, 1);
	}
	EXPECT_FALSE(bSaved);
	EXPECT_FALSE(bAppended);
	EXPECT_FALSE(bInserted);
	EXPECT_EQ(ReadBytes(TEXT("notes.txt")), Before);
	// Nothing of the attempts is left beside it.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(NativeAt(TEXT(""))), std::filesystem::directory_iterator()), 1);
	// With room again the same save replaces the file whole.
	EXPECT_TRUE(Append(At(TEXT("notes.txt")), {TEXT("third")}, false));
	EXPECT_EQ(Std(LoadLines(At(TEXT("notes.txt"))).Lines), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(FFileSystemLibraryTest, SavingLeavesAReadOnlyFileAndAFolderAlone)
{
	WriteBytes(TEXT("locked.txt"), "kept\r\n");
	::chmod(NativeAt(TEXT("locked.txt")).c_str(), 0444);
	// Renaming a new file over an old one needs write permission on the folder only, so mode 0444
	// alone would not stop a save that works that way.
	EXPECT_FALSE(Save(At(TEXT("locked.txt")), {TEXT("new")}));
	EXPECT_FALSE(Append(At(TEXT("locked.txt")), {TEXT("new")}, false));
	EXPECT_EQ(ReadBytes(TEXT("locked.txt")), "kept\r\n");
	MakeFolder(TEXT("folder"));
	EXPECT_FALSE(Save(At(TEXT("folder")), {TEXT("new")}));
	// A failed save must not have swapped the folder for a file.
	EXPECT_TRUE(std::filesystem::is_directory(NativeAt(TEXT("folder"))));
}
