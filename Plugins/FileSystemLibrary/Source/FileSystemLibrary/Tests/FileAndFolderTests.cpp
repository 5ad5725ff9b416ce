// Testing, creating, copying, moving, renaming, deleting and inspecting files and folders.
#include "FileSystemLibraryTestSupport.h"
#include "RecordingPlatformFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Calls a library function by name, sets its string parameters and then its bool parameters, and
// returns its bool result. The names must match the function's own parameter names. Tests that
// need another output value use FLibraryCall directly.
bool CallBool(const TCHAR* Function, std::initializer_list<std::pair<const TCHAR*, FString>> Texts, std::initializer_list<std::pair<const TCHAR*, bool>> Flags = {})
{
	FLibraryCall Call(Function);
	for (const auto& [Name, Value] : Texts) Call.Set<FString>(Name, Value);
	for (const auto& [Name, Value] : Flags) Call.Set<bool>(Name, Value);
	return Call.Run().Result();
}
} // namespace

TEST_F(FFileSystemLibraryTest, VerifyTellsFilesFromFolders)
{
	WriteBytes(TEXT("a.txt"), "x");
	MakeFolder(TEXT("dir"));
	struct FCase { const char* Function; FString Path; bool bExpected; };
	const FCase Cases[] = {
		{"VerifyFile", At(TEXT("a.txt")), true},
		{"VerifyFile", At(TEXT("dir")), false},
		{"VerifyFile", At(TEXT("missing")), false},
		{"VerifyDirectory", At(TEXT("dir")), true},
		{"VerifyDirectory", At(TEXT("a.txt")), false},
		{"VerifyDirectory", At(TEXT("missing")), false},
		// The empty path is the working folder.
		{"VerifyDirectory", FString(), true},
		{"VerifyFile", FString(), false},
	};
	for (const FCase& Case : Cases)
	{
		const FString Function(Case.Function);
		// The two functions name their path parameter differently, so the name is chosen along
		// with the function.
		const TCHAR* Param = Function == TEXT("VerifyFile") ? TEXT("PathToFile") : TEXT("PathToDirectory");
		EXPECT_EQ(CallBool(*Function, {{Param, Case.Path}}), Case.bExpected) << Case.Function << " " << Utf8(Case.Path);
	}
}

TEST_F(FFileSystemLibraryTest, VerifyAndCreateDirectory)
{
	MakeFolder(TEXT("dir"));
	// Lists the platform file calls made while it is in scope, which shows work that a return
	// value cannot.
	FRecordingPlatformFile Recorder;
	EXPECT_TRUE(CallBool(TEXT("VerifyAndCreateDirectory"), {{TEXT("PathToDirectory"), At(TEXT("dir"))}}, {{TEXT("CreateDirectory"), false}}));
	EXPECT_TRUE(CallBool(TEXT("VerifyAndCreateDirectory"), {{TEXT("PathToDirectory"), At(TEXT("dir"))}}, {{TEXT("CreateDirectory"), true}}));
	// Both calls above return true for an existing folder; only the record shows that no creation
	// was attempted, even with the flag set.
	EXPECT_FALSE(Recorder.Calls.ContainsByPredicate([](const FString& C) { return C.StartsWith(TEXT("CreateDirectoryTree")); }));

	EXPECT_FALSE(CallBool(TEXT("VerifyAndCreateDirectory"), {{TEXT("PathToDirectory"), At(TEXT("x/y/z"))}}, {{TEXT("CreateDirectory"), false}}));
	EXPECT_FALSE(Exists(TEXT("x")));
	// None of the three levels exists yet, so one call has to create x, x/y and x/y/z.
	EXPECT_TRUE(CallBool(TEXT("VerifyAndCreateDirectory"), {{TEXT("PathToDirectory"), At(TEXT("x/y/z"))}}, {{TEXT("CreateDirectory"), true}}));
	EXPECT_TRUE(std::filesystem::is_directory(NativeAt(TEXT("x/y/z"))));
}

TEST_F(FFileSystemLibraryTest, CopyAndMoveFiles)
{
	WriteBytes(TEXT("a.txt"), "alpha");
	FRecordingPlatformFile Recorder;
	// The parameters go source first, but the recorded platform call checked below lists the
	// target first.
	EXPECT_TRUE(CallBool(TEXT("CopyFile"), {{TEXT("PathToFile"), At(TEXT("a.txt"))}, {TEXT("DestinationFilePath"), At(TEXT("b.txt"))}}));
	EXPECT_EQ(ReadBytes(TEXT("b.txt")), "alpha");
	EXPECT_EQ(ReadBytes(TEXT("a.txt")), "alpha");
	// Others may write the source and read the target while the copy runs.
	EXPECT_TRUE(Recorder.Calls.Contains(FString::Printf(TEXT("CopyFile(%s, %s, 1 1)"), *At(TEXT("b.txt")), *At(TEXT("a.txt")))));

	EXPECT_TRUE(CallBool(TEXT("MoveFile"), {{TEXT("PathToFile"), At(TEXT("b.txt"))}, {TEXT("DestinationFilePath"), At(TEXT("c.txt"))}}));
	EXPECT_FALSE(Exists(TEXT("b.txt")));
	EXPECT_EQ(ReadBytes(TEXT("c.txt")), "alpha");

	// A missing source, or a folder as source, changes nothing.
	MakeFolder(TEXT("dir"));
	// Both functions share these rules, so a move must refuse a bad source just as a copy does.
	for (const TCHAR* Function : {TEXT("CopyFile"), TEXT("MoveFile")})
	{
		EXPECT_FALSE(CallBool(Function, {{TEXT("PathToFile"), At(TEXT("missing"))}, {TEXT("DestinationFilePath"), At(TEXT("d.txt"))}}));
		EXPECT_FALSE(CallBool(Function, {{TEXT("PathToFile"), At(TEXT("dir"))}, {TEXT("DestinationFilePath"), At(TEXT("d.txt"))}}));
		EXPECT_FALSE(Exists(TEXT("d.txt")));
	}
	// The folder was also offered to MoveFile as a source and must still be where it was.
	EXPECT_TRUE(Exists(TEXT("dir")));
}

TEST_F(FFileSystemLibraryTest, RenameJoinsFolderPartAndNewNameWithBackslash)
{
	WriteBytes(TEXT("a.txt"), "alpha");
	MakeFolder(TEXT("sub"));
	{
		FRecordingPlatformFile Recorder;
		EXPECT_TRUE(CallBool(TEXT("RenameFile"), {{TEXT("PathToFile"), At(TEXT("a.txt"))}, {TEXT("NewFileName"), TEXT("b.txt")}}));
		// The part after the last separator is replaced and the join uses "\": with a Root of
		// "/t", "/t/a.txt" and "b.txt" give "/t\b.txt".
		EXPECT_TRUE(Recorder.Calls.Contains(FString::Printf(TEXT("MoveFile(%s\\b.txt, %s)"), *Root, *At(TEXT("a.txt")))));
	}
	// Reading the file back shows that the backslash acted as a separator and did not become part
	// of the name.
	EXPECT_EQ(ReadBytes(TEXT("b.txt")), "alpha");

	// A new name with folder parts moves the file into that folder.
	EXPECT_TRUE(CallBool(TEXT("RenameFile"), {{TEXT("PathToFile"), At(TEXT("b.txt"))}, {TEXT("NewFileName"), TEXT("sub/c.txt")}}));
	EXPECT_EQ(ReadBytes(TEXT("sub/c.txt")), "alpha");

	EXPECT_FALSE(CallBool(TEXT("RenameFile"), {{TEXT("PathToFile"), At(TEXT("missing"))}, {TEXT("NewFileName"), TEXT("e.txt")}}));
	EXPECT_FALSE(Exists(TEXT("e.txt")));
}

TEST_F(FFileSystemLibraryTest, DeleteFilesAndFolders)
{
	WriteBytes(TEXT("a.txt"), "x");
	WriteBytes(TEXT("tree/one/two.txt"), "x");
	// DeleteFile must refuse a folder, and DeleteDirectory further down must refuse a file;
	// neither stands in for the other.
	EXPECT_FALSE(CallBool(TEXT("DeleteFile"), {{TEXT("PathToFile"), At(TEXT("tree"))}}));
	EXPECT_TRUE(CallBool(TEXT("DeleteFile"), {{TEXT("PathToFile"), At(TEXT("a.txt"))}}));
	EXPECT_FALSE(Exists(TEXT("a.txt")));
	// Deleting what is already gone counts as a failure, not as success with nothing to do.
	EXPECT_FALSE(CallBool(TEXT("DeleteFile"), {{TEXT("PathToFile"), At(TEXT("a.txt"))}}));

	EXPECT_FALSE(CallBool(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), At(TEXT("tree/one/two.txt"))}}));
	EXPECT_TRUE(CallBool(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), At(TEXT("tree"))}}));
	EXPECT_FALSE(Exists(TEXT("tree")));
	EXPECT_FALSE(CallBool(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), At(TEXT("tree"))}}));
}

TEST_F(FFileSystemLibraryTest, EmptyPathNeverEmptiesTheWorkingFolder)
{
	WriteBytes(TEXT("work/keep.txt"), "x");
	const std::filesystem::path Previous = std::filesystem::current_path();
	// An empty path means the working folder, so the test first moves into a throwaway one. If the
	// refusal ever broke, only the fixture's own files would be lost.
	std::filesystem::current_path(NativeAt(TEXT("work")));
	FRecordingPlatformFile Recorder;
	const bool bDeleted = CallBool(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), FString()}});
	// Parameters are looked up by name, so "AllowOvewrite" has to keep this spelling.
	const bool bMoved = CallBool(TEXT("MoveDirectory"), {{TEXT("PathToDirectory"), FString()}, {TEXT("NewPathToDirectory"), At(TEXT("moved"))}}, {{TEXT("AllowOvewrite"), true}});
	// The working folder is put back before any check, which is why the two results were stored
	// first.
	std::filesystem::current_path(Previous);
	EXPECT_FALSE(bDeleted);
	EXPECT_FALSE(bMoved);
	// Both refusals come before the platform file is used at all, so not even a query is recorded.
	EXPECT_EQ(Recorder.Calls.Num(), 0);
	EXPECT_TRUE(Exists(TEXT("work/keep.txt")));
	EXPECT_FALSE(Exists(TEXT("moved")));
}

TEST_F(FFileSystemLibraryTest, DeleteDirectoryRefusesTheRootAndTheWorkingFolderAndWhatHoldsIt)
{
	WriteBytes(TEXT("work/inner/keep.txt"), "x");
	WriteBytes(TEXT("work/sub/gone.txt"), "y");
	const std::filesystem::path Previous = std::filesystem::current_path();
	// The relative paths below count from here: "." and "../inner" are the working folder itself,
	// while ".." and "../../work" are its parent.
	std::filesystem::current_path(NativeAt(TEXT("work/inner")));
	// Covers the working folder, the folders above it and the drive root, each in several
	// spellings. "/.." and "/tmp/.." both come down to "/", and "work/./inner/../inner" comes down
	// to "work/inner", so comparing the raw text would not be enough.
	const FString Refused[] = {TEXT("."), TEXT("./"), TEXT(".\\"), TEXT(".."), TEXT("../inner"), TEXT("../../work"), TEXT("/"), TEXT("//"),
		TEXT("/.."), TEXT("/tmp/.."), At(TEXT("work/inner")), At(TEXT("work/inner/")), At(TEXT("work/./inner/../inner")), At(TEXT("work")), Root};
	// Collecting the paths that were wrongly deleted lets one failure name them all, after the
	// working folder has been restored.
	TArray<FString> Deleted;
	for (const FString& Path : Refused)
	{
		if (CallBool(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), Path}})) Deleted.Add(Path);
	}
	// A folder beside the working folder is no ancestor of it.
	const bool bSiblingDeleted = CallBool(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), TEXT("../sub")}});
	std::filesystem::current_path(Previous);
	// An empty list means that every path above was refused.
	EXPECT_EQ(Deleted, TArray<FString>());
	EXPECT_TRUE(Exists(TEXT("work/inner/keep.txt")));
	EXPECT_TRUE(bSiblingDeleted);
	EXPECT_FALSE(Exists(TEXT("work/sub")));
}

TEST_F(FFileSystemLibraryTest, CopyingAFileOntoItselfLeavesIt)
{
	WriteBytes(TEXT("a/f.txt"), "contents");
	// All five spellings name the same file, but only the first matches the source as text.
	// Opening the target for writing would empty the source before it was read, so sameness has to
	// be settled first.
	for (const TCHAR* Destination : {TEXT("a/f.txt"), TEXT("a/./f.txt"), TEXT("a/../a/f.txt"), TEXT("a//f.txt"), TEXT("a\\f.txt")})
	{
		EXPECT_FALSE(CallBool(TEXT("CopyFile"), {{TEXT("PathToFile"), At(TEXT("a/f.txt"))}, {TEXT("DestinationFilePath"), At(Destination)}}))
			<< Utf8(Destination);
		EXPECT_EQ(ReadBytes(TEXT("a/f.txt")), "contents");
	}
}

TEST_F(FFileSystemLibraryTest, MovingAFolderOntoItselfOrIntoItselfLeavesIt)
{
	WriteBytes(TEXT("src/a.txt"), "a");
	WriteBytes(TEXT("src/deep/b.txt"), "b");
	// The first three resolve to src itself, the last two lie below it. As a move is a copy
	// followed by deleting the source, either kind would end by deleting the only copy.
	for (const TCHAR* Destination : {TEXT("src"), TEXT("src/"), TEXT("./src/../src"), TEXT("src/inside"), TEXT("src/deep/further")})
	{
		// The refusal must not depend on the overwrite flag.
		for (bool bOverwrite : {false, true})
		{
			EXPECT_FALSE(CallBool(TEXT("MoveDirectory"), {{TEXT("PathToDirectory"), At(TEXT("src"))}, {TEXT("NewPathToDirectory"), At(Destination)}},
				{{TEXT("AllowOvewrite"), bOverwrite}}))
				<< Utf8(Destination);
		}
	}
	EXPECT_EQ(ReadBytes(TEXT("src/a.txt")), "a");
	EXPECT_EQ(ReadBytes(TEXT("src/deep/b.txt")), "b");
	// A refused move must not leave a target folder behind either.
	EXPECT_FALSE(Exists(TEXT("src/inside")));
	EXPECT_FALSE(Exists(TEXT("src/deep/further")));
	// A name that only begins like the source is another folder.
	EXPECT_TRUE(CallBool(TEXT("MoveDirectory"), {{TEXT("PathToDirectory"), At(TEXT("src"))}, {TEXT("NewPathToDirectory"), At(TEXT("src2"))}},
		{{TEXT("AllowOvewrite"), false}}));
	EXPECT_EQ(ReadBytes(TEXT("src2/deep/b.txt")), "b");
}

TEST_F(FFileSystemLibraryTest, CopyDirectoryCreatesTheTargetAndHonoursOverwrite)
{
	WriteBytes(TEXT("src/a.txt"), "new");
	WriteBytes(TEXT("src/deep/b.txt"), "deep");
	// Neither dst nor dst/nested exists yet, so the copy has to create the target's parent as
	// well.
	EXPECT_TRUE(CallBool(TEXT("CopyDirectory"), {{TEXT("PathToDirectory"), At(TEXT("src"))}, {TEXT("NewPathToDirectory"), At(TEXT("dst/nested"))}},
		{{TEXT("AllowOvewrite"), false}}));
	EXPECT_EQ(ReadBytes(TEXT("dst/nested/a.txt")), "new");
	EXPECT_EQ(ReadBytes(TEXT("dst/nested/deep/b.txt")), "deep");
	EXPECT_EQ(ReadBytes(TEXT("src/a.txt")), "new");

	WriteBytes(TEXT("old/a.txt"), "old");
	// The result is deliberately not checked; what matters here is that the existing file keeps
	// its old contents.
	CallBool(TEXT("CopyDirectory"), {{TEXT("PathToDirectory"), At(TEXT("src"))}, {TEXT("NewPathToDirectory"), At(TEXT("old"))}}, {{TEXT("AllowOvewrite"), false}});
	EXPECT_EQ(ReadBytes(TEXT("old/a.txt")), "old");
	EXPECT_TRUE(CallBool(TEXT("CopyDirectory"), {{TEXT("PathToDirectory"), At(TEXT("src"))}, {TEXT("NewPathToDirectory"), At(TEXT("old"))}},
		{{TEXT("AllowOvewrite"), true}}));
	EXPECT_EQ(ReadBytes(TEXT("old/a.txt")), "new");

	EXPECT_FALSE(CallBool(TEXT("CopyDirectory"), {{TEXT("PathToDirectory"), At(TEXT("missing"))}, {TEXT("NewPathToDirectory"), At(TEXT("other"))}}));
	// A missing source must be noticed before the target folder is created.
	EXPECT_FALSE(Exists(TEXT("other")));
}

TEST_F(FFileSystemLibraryTest, MoveDirectoryIsCopyThenDelete)
{
	WriteBytes(TEXT("src/a.txt"), "a");
	WriteBytes(TEXT("src/deep/b.txt"), "b");
	EXPECT_TRUE(CallBool(TEXT("MoveDirectory"), {{TEXT("PathToDirectory"), At(TEXT("src"))}, {TEXT("NewPathToDirectory"), At(TEXT("dst"))}},
		{{TEXT("AllowOvewrite"), false}}));
	EXPECT_FALSE(Exists(TEXT("src")));
	EXPECT_EQ(ReadBytes(TEXT("dst/deep/b.txt")), "b");

	// A target that cannot be created (below a file) fails the copy; the source stays whole.
	WriteBytes(TEXT("blocker"), "file");
	// The source is now dst, where the first move put the files. Overwriting is allowed, so the
	// failure can only come from the target that cannot be created.
	EXPECT_FALSE(CallBool(TEXT("MoveDirectory"), {{TEXT("PathToDirectory"), At(TEXT("dst"))}, {TEXT("NewPathToDirectory"), At(TEXT("blocker/inside"))}},
		{{TEXT("AllowOvewrite"), true}}));
	// Deleting the source depends on the copy having succeeded, so both files must still be there.
	EXPECT_EQ(ReadBytes(TEXT("dst/a.txt")), "a");
	EXPECT_EQ(ReadBytes(TEXT("dst/deep/b.txt")), "b");
}

TEST_F(FFileSystemLibraryTest, StatOfFilesAndFolders)
{
	WriteBytes(TEXT("five.bin"), "12345");
	MakeFolder(TEXT("dir"));
	// A sparse file of 3 GiB: its size does not fit 32 bits, content gets the low 32 bits as a signed number.
	{
		const int Fd = ::open(NativeAt(TEXT("big.bin")).c_str(), O_CREAT | O_WRONLY, 0644);
		ASSERT_GE(Fd, 0);
		// Extending the file this way sets its size without writing 3 GiB of data. The cast comes
		// before the shift because 3 << 30 does not fit a 32-bit int.
		ASSERT_EQ(::ftruncate(Fd, off_t(3) << 30), 0);
		::close(Fd);
	}
	WriteBytes(TEXT("locked.txt"), "x");
	::chmod(NativeAt(TEXT("locked.txt")).c_str(), 0444);
	// utimensat takes the access time first, then the modification time.
	const struct timespec Times[2] = {{1577934245, 0}, {1577934245, 0}}; // 2020-01-02 03:04:05 UTC
	::utimensat(AT_FDCWD, NativeAt(TEXT("five.bin")).c_str(), Times, 0);

	struct FCase { const TCHAR* Name; int32 Size; bool bDirectory; bool bReadOnly; };
	// The 3 GiB file has 3221225472 bytes; read as a signed 32-bit number that is 3221225472 -
	// 4294967296 = -1073741824. A folder gives -1, so a negative size alone does not mark a
	// folder; isDirectory does. The mode 0444 set above is what makes locked.txt read-only.
	const FCase Cases[] = {
		{TEXT("five.bin"), 5, false, false},
		{TEXT("dir"), -1, true, false},
		{TEXT("big.bin"), -1073741824, false, false},
		{TEXT("locked.txt"), 1, false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Name));
		FLibraryCall Properties(TEXT("GetFileOrDirectoryProperties"));
		Properties.Set<FString>(TEXT("Path"), At(Case.Name)).Run();
		ASSERT_TRUE(Properties.Result());
		const FPathProperties Got = Properties.Get<FPathProperties>(TEXT("Properties"));
		EXPECT_EQ(Got.FileSizeBytes, Case.Size);
		EXPECT_EQ(Got.isDirectory, Case.bDirectory);
		EXPECT_EQ(Got.isReadOnly, Case.bReadOnly);

		// The size function must agree with the full properties, including the -1 for a folder and
		// the wrapped size.
		FLibraryCall Size(TEXT("GetFileOrDirectorySize"));
		Size.Set<FString>(TEXT("Path"), At(Case.Name)).Run();
		EXPECT_TRUE(Size.Result());
		EXPECT_EQ(Size.Get<int32>(TEXT("FileSizeBytes")), Case.Size);
	}

	FLibraryCall Dated(TEXT("GetFileOrDirectoryProperties"));
	Dated.Set<FString>(TEXT("Path"), At(TEXT("five.bin"))).Run();
	// Only these two dates are compared, since utimensat does not set a creation time.
	EXPECT_EQ(Dated.Get<FPathProperties>(TEXT("Properties")).ModificationDate, FDateTime(2020, 1, 2, 3, 4, 5));
	EXPECT_EQ(Dated.Get<FPathProperties>(TEXT("Properties")).AccessDate, FDateTime(2020, 1, 2, 3, 4, 5));
}

TEST_F(FFileSystemLibraryTest, StatOfMissingPathLeavesOutputsAlone)
{
	// The values 77 and true differ from the struct's defaults of 0 and false, so resetting the
	// output on failure would be caught as well as filling it.
	FPathProperties Sentinel;
	Sentinel.FileSizeBytes = 77;
	Sentinel.isReadOnly = true;
	FLibraryCall Properties(TEXT("GetFileOrDirectoryProperties"));
	Properties.Set<FPathProperties>(TEXT("Properties"), Sentinel).Set<FString>(TEXT("Path"), At(TEXT("missing"))).Run();
	EXPECT_FALSE(Properties.Result());
	EXPECT_EQ(Properties.Get<FPathProperties>(TEXT("Properties")).FileSizeBytes, 77);
	EXPECT_TRUE(Properties.Get<FPathProperties>(TEXT("Properties")).isReadOnly);

	FLibraryCall Size(TEXT("GetFileOrDirectorySize"));
	// The preset 42 must survive, so a caller has to look at the result before using the size.
	Size.Set<int32>(TEXT("FileSizeBytes"), 42).Set<FString>(TEXT("Path"), At(TEXT("missing"))).Run();
	EXPECT_FALSE(Size.Result());
	EXPECT_EQ(Size.Get<int32>(TEXT("FileSizeBytes")), 42);
}

TEST_F(FFileSystemLibraryTest, LinksInATreeAreNeitherFollowedNorEmptied)
{
	WriteBytes(TEXT("outside/precious.txt"), "keep");
	WriteBytes(TEXT("tree/a.txt"), "a");
	// One link leads out of the tree and the other back to its top. Following the first would
	// reach files that do not belong to the tree, and following the second would never end.
	std::filesystem::create_directory_symlink(NativeAt(TEXT("outside")), NativeAt(TEXT("tree/link")));
	std::filesystem::create_directory_symlink(NativeAt(TEXT("tree")), NativeAt(TEXT("tree/cycle")));

	FLibraryCall List(TEXT("GetFilesRecursivelyInDirectory"));
	List.Set<FString>(TEXT("PathToDirectory"), At(TEXT("tree"))).Run();
	EXPECT_TRUE(List.Result());
	// The exact comparison shows that the links are not listed as files either, and that
	// precious.txt does not appear through the link.
	EXPECT_EQ(List.Get<TArray<FString>>(TEXT("Files")), (TArray<FString>{At(TEXT("tree/a.txt"))}));

	// The delete has to remove the links themselves; the tree could not go away while they
	// remained.
	EXPECT_TRUE(CallBool(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), At(TEXT("tree"))}}));
	EXPECT_FALSE(Exists(TEXT("tree")));
	// The folder behind the link keeps its file, so the delete did not reach through it.
	EXPECT_EQ(ReadBytes(TEXT("outside/precious.txt")), "keep");
}
