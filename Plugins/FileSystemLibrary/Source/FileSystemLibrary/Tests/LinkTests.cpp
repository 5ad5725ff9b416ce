// Files and folders reached through symbolic and hard links: a refused operation leaves every byte and every
// link as it was, an allowed one acts on what the links lead to.
#include "FileSystemLibraryTestSupport.h"
#include "TestFolders.h"

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One entry of the scratch folder as lstat sees it: what it is, what it holds, and which file it is.
struct FEntry
{
	std::string Kind; // "file", "dir" or "link"
	std::string Contents; // a file's bytes, a link's target
	ino_t Inode = 0;
	nlink_t Links = 0;
	mode_t Mode = 0;
	uid_t Owner = 0;
	bool operator==(const FEntry& Other) const
	{
		return Kind == Other.Kind && Contents == Other.Contents && Inode == Other.Inode && Links == Other.Links && Mode == Other.Mode &&
			Owner == Other.Owner;
	}
};
using FSnapshot = std::map<std::string, FEntry>;

std::ostream& operator<<(std::ostream& Out, const FEntry& E)
{
	// Long contents shortened: a failure should show which entry differs, not a whole disk's worth of bytes.
	const std::string Shown = E.Contents.size() > 80 ? E.Contents.substr(0, 80) + "... (" + std::to_string(E.Contents.size()) + " bytes)" : E.Contents;
	return Out << E.Kind << " '" << Shown << "' inode " << E.Inode << " links " << E.Links << " mode " << std::oct << E.Mode << std::dec
			   << " owner " << E.Owner;
}

constexpr uid_t OtherOwner = 4321;

void ForgetIdentity(FEntry& E);

struct FCase
{
	const char* Label;
	TFunction<bool()> Run;
	// Null: the call is refused and nothing changes. Otherwise it succeeds and changes the snapshot taken
	// before it into what the scratch folder holds after it.
	TFunction<void(FSnapshot&)> Change;
	TFunction<void()> Prepare = nullptr;
};
} // namespace

class FLinkTest : public FFileSystemLibraryTest
{
protected:
	// x/a.txt "alpha" (mode 0640, another owner where the process may give one), its hard link hard.txt and
	// symbolic link sym.txt; the folder x with inner/b.txt and inner/deeper/; links xlink to x and innerlink to
	// x/inner; other.txt and its link othersym; dangling, a link to nothing.
	void Build()
	{
		std::error_code Ignored;
		for (const auto& Entry : std::filesystem::directory_iterator(RootNative)) std::filesystem::remove_all(Entry.path(), Ignored);
		WriteBytes(TEXT("x/a.txt"), "alpha");
		WriteBytes(TEXT("x/inner/b.txt"), "beta");
		MakeFolder(TEXT("x/inner/deeper"));
		WriteBytes(TEXT("other.txt"), "other");
		::chmod(NativeAt(TEXT("x/a.txt")).c_str(), 0640);
		if (::geteuid() == 0)
		{
			ASSERT_EQ(::chown(NativeAt(TEXT("x/a.txt")).c_str(), OtherOwner, OtherOwner), 0);
		}
		std::filesystem::create_hard_link(NativeAt(TEXT("x/a.txt")), NativeAt(TEXT("hard.txt")));
		std::filesystem::create_symlink("x/a.txt", NativeAt(TEXT("sym.txt")));
		std::filesystem::create_directory_symlink("x", NativeAt(TEXT("xlink")));
		std::filesystem::create_directory_symlink("x/inner", NativeAt(TEXT("innerlink")));
		std::filesystem::create_symlink("other.txt", NativeAt(TEXT("othersym")));
		std::filesystem::create_symlink("missing.txt", NativeAt(TEXT("dangling")));
	}

	FSnapshot Snapshot() const
	{
		FSnapshot Out;
		for (auto It = std::filesystem::recursive_directory_iterator(RootNative); It != std::filesystem::recursive_directory_iterator(); ++It)
		{
			const std::string Name = It->path().lexically_relative(RootNative).string();
			struct stat St;
			if (::lstat(It->path().c_str(), &St) != 0) continue;
			FEntry& E = Out[Name];
			E.Inode = St.st_ino;
			E.Links = St.st_nlink;
			E.Mode = St.st_mode;
			E.Owner = St.st_uid;
			if (S_ISLNK(St.st_mode))
			{
				E.Kind = "link";
				E.Contents = std::filesystem::read_symlink(It->path()).string();
			}
			else if (S_ISDIR(St.st_mode))
			{
				E.Kind = "dir";
				// Folder sizes and link counts change with what they hold; what they hold is listed itself.
				E.Links = 0;
			}
			else
			{
				E.Kind = "file";
				std::ifstream In(It->path(), std::ios::binary);
				E.Contents.assign(std::istreambuf_iterator<char>(In), {});
			}
		}
		return Out;
	}

	void RunCases(std::initializer_list<FCase> Cases)
	{
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Label);
			Build();
			if (Case.Prepare) Case.Prepare();
			FSnapshot Expected = Snapshot();
			if (Case.Change) Case.Change(Expected);
			const FSnapshot Before = Snapshot();
			EXPECT_EQ(Case.Run(), bool(Case.Change));
			FSnapshot After = Snapshot();
			// Inodes, modes and owners of what the call made are the platform's to choose.
			for (auto& [Name, Entry] : After)
			{
				if (!Before.count(Name)) ForgetIdentity(Entry);
			}
			EXPECT_EQ(After, Expected);
			// A difference listed entry by entry, as the maps' own print does not show which.
			for (const auto& [Name, Entry] : After)
			{
				if (!Expected.count(Name)) ADD_FAILURE() << "new entry " << Name << ": " << Entry;
				else if (!(Expected.at(Name) == Entry)) ADD_FAILURE() << Name << " is " << Entry << ", expected " << Expected.at(Name);
			}
			for (const auto& [Name, Entry] : Expected)
			{
				if (!After.count(Name)) ADD_FAILURE() << "missing entry " << Name << ", expected " << Entry;
			}
		}
	}

	bool Call(const TCHAR* Function, std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Paths, std::initializer_list<std::pair<const TCHAR*, bool>> Flags = {})
	{
		FLibraryCall Call(Function);
		for (const auto& [Name, Relative] : Paths) Call.Set<FString>(Name, At(Relative));
		for (const auto& [Name, Value] : Flags) Call.Set<bool>(Name, Value);
		return Call.Run().Result();
	}
	bool CopyFile(const TCHAR* From, const TCHAR* To) { return Call(TEXT("CopyFile"), {{TEXT("PathToFile"), From}, {TEXT("DestinationFilePath"), To}}); }
	bool Folders(const TCHAR* Function, const TCHAR* From, const TCHAR* To)
	{
		return Call(Function, {{TEXT("PathToDirectory"), From}, {TEXT("NewPathToDirectory"), To}}, {{TEXT("AllowOvewrite"), true}});
	}
	bool Save(const TCHAR* Path, const TArray<FString>& Lines)
	{
		return FLibraryCall(TEXT("SaveStringArrayToFile")).Set<FString>(TEXT("PathToFile"), At(Path)).Set<TArray<FString>>(TEXT("FileContent"), Lines).Run().Result();
	}
	bool Append(const TCHAR* Path, const TArray<FString>& Lines, bool bFileAfterLines)
	{
		return FLibraryCall(TEXT("AppendStringArrayToFile"))
			.Set<FString>(TEXT("PathToFile"), At(Path))
			.Set<TArray<FString>>(TEXT("FileContent"), Lines)
			.Set<bool>(TEXT("AppendFileToStringArray"), bFileAfterLines)
			.Run()
			.Result();
	}
};

namespace
{
void ForgetIdentity(FEntry& E)
{
	E.Inode = 0;
	E.Mode &= S_IFMT;
	E.Owner = 0;
}

FEntry NewFile(std::string Bytes) { return FEntry{"file", MoveTemp(Bytes), 0, 1, S_IFREG, 0}; }

// The file x/a.txt, under both its names, now holds Bytes; it stays the same file with the same links.
TFunction<void(FSnapshot&)> AlphaHolds(std::string Bytes)
{
	return [Bytes](FSnapshot& S) {
		S["x/a.txt"].Contents = Bytes;
		S["hard.txt"].Contents = Bytes;
	};
}

// A copy of the tree x (as Build makes it) at Folder, as new entries.
void AddCopyOfX(FSnapshot& S, const std::string& Folder, const FSnapshot& Before)
{
	for (const char* Name : {"/a.txt", "/inner", "/inner/b.txt", "/inner/deeper"})
	{
		FEntry E = Before.at(std::string("x") + Name);
		E.Inode = 0;
		S[Folder + Name] = E;
	}
	S[Folder] = Before.at("x");
}

// Entries at Folder and below are new: compared on what they hold, each file with one name.
void ForgetIdentity(FSnapshot& S, const std::string& Folder)
{
	for (auto& [Name, E] : S)
	{
		if (Name == Folder || Name.rfind(Folder + "/", 0) == 0)
		{
			ForgetIdentity(E);
			if (E.Kind == "file") E.Links = 1;
		}
	}
}

TArray<FString> LongerThanTheDisk()
{
	TArray<FString> Long;
	for (int32 I = 0; I < 2000; ++I) Long.Add(FString::Printf(TEXT("line %d of a file longer than the disk has room for"), I));
	return Long;
}
} // namespace

TEST_F(FLinkTest, CopyFileOntoTheSameFileUnderAnyNameIsRefused)
{
	RunCases({
		{"onto its symbolic link", [&] { return CopyFile(TEXT("x/a.txt"), TEXT("sym.txt")); }},
		{"onto its hard link", [&] { return CopyFile(TEXT("x/a.txt"), TEXT("hard.txt")); }},
		{"from its symbolic link", [&] { return CopyFile(TEXT("sym.txt"), TEXT("x/a.txt")); }},
		{"hard link onto symbolic link", [&] { return CopyFile(TEXT("hard.txt"), TEXT("sym.txt")); }},
		{"through a folder link", [&] { return CopyFile(TEXT("x/a.txt"), TEXT("xlink/a.txt")); }},
		{"through a folder link and back", [&] { return CopyFile(TEXT("x/a.txt"), TEXT("innerlink/../a.txt")); }},
		{"onto a link to another file", [&] { return CopyFile(TEXT("x/a.txt"), TEXT("othersym")); },
			[](FSnapshot& S) { S["other.txt"].Contents = "alpha"; }},
		{"from a link to a new name", [&] { return CopyFile(TEXT("sym.txt"), TEXT("copy.txt")); },
			[](FSnapshot& S) { S["copy.txt"] = NewFile("alpha"); }},
	});
}

TEST_F(FLinkTest, CopyDirectoryIntoItselfIsRefusedBeforeAnythingIsMade)
{
	// The copies' identities are new; the rest of the tree keeps its own.
	const auto CopyOfX = [](const std::string& Folder) {
		return [Folder](FSnapshot& S) {
			const FSnapshot Before = S;
			AddCopyOfX(S, Folder, Before);
			ForgetIdentity(S, Folder);
		};
	};
	RunCases({
		{"into a new subfolder", [&] { return Folders(TEXT("CopyDirectory"), TEXT("x"), TEXT("x/copy")); }},
		{"into a deeper subfolder", [&] { return Folders(TEXT("CopyDirectory"), TEXT("x"), TEXT("x/inner/deeper")); }},
		{"onto itself", [&] { return Folders(TEXT("CopyDirectory"), TEXT("x"), TEXT("x")); }},
		{"onto a link to itself", [&] { return Folders(TEXT("CopyDirectory"), TEXT("x"), TEXT("xlink")); }},
		{"into itself through a link", [&] { return Folders(TEXT("CopyDirectory"), TEXT("x"), TEXT("xlink/copy")); }},
		{"into a link to its subfolder", [&] { return Folders(TEXT("CopyDirectory"), TEXT("x"), TEXT("innerlink/new/deeper")); }},
		{"from a link into the folder it leads to", [&] { return Folders(TEXT("CopyDirectory"), TEXT("xlink"), TEXT("x/inner/c")); }},
		{"beside itself", [&] { return Folders(TEXT("CopyDirectory"), TEXT("x"), TEXT("y")); }, CopyOfX("y")},
		{"from a link beside the folder", [&] { return Folders(TEXT("CopyDirectory"), TEXT("xlink"), TEXT("x2")); }, CopyOfX("x2")},
	});
}

TEST_F(FLinkTest, MoveDirectoryOntoOrIntoItselfKeepsTheFolder)
{
	RunCases({
		{"onto a link to itself", [&] { return Folders(TEXT("MoveDirectory"), TEXT("x"), TEXT("xlink")); }},
		{"into itself through a link", [&] { return Folders(TEXT("MoveDirectory"), TEXT("x"), TEXT("xlink/sub")); }},
		{"onto a link to its subfolder", [&] { return Folders(TEXT("MoveDirectory"), TEXT("x"), TEXT("innerlink")); }},
		{"into a deeper subfolder", [&] { return Folders(TEXT("MoveDirectory"), TEXT("x"), TEXT("x/inner/deeper/moved")); }},
		{"from a link into the folder it leads to", [&] { return Folders(TEXT("MoveDirectory"), TEXT("xlink"), TEXT("x/moved")); }},
		{"to a new folder beside it", [&] { return Folders(TEXT("MoveDirectory"), TEXT("x/inner"), TEXT("y")); },
			[](FSnapshot& S) {
				for (const char* Name : {"", "/b.txt", "/deeper"})
				{
					S[std::string("y") + Name] = S[std::string("x/inner") + Name];
					S.erase(std::string("x/inner") + Name);
				}
				ForgetIdentity(S, "y");
			}},
	});
}

TEST_F(FLinkTest, DeleteDirectoryRefusesLinksToTheWorkingFolderAndItsAncestors)
{
	const std::filesystem::path Previous = std::filesystem::current_path();
	const auto Delete = [this](const TCHAR* Path) {
		const std::string Native = Utf8(At(Path));
		// The working folder is x/inner, made anew for each case.
		std::filesystem::current_path(NativeAt(TEXT("x/inner")));
		return Call(TEXT("DeleteDirectory"), {{TEXT("PathToDirectory"), Path}});
	};
	RunCases({
		{"a link to the working folder", [&] { return Delete(TEXT("innerlink")); }},
		{"the same, with a slash", [&] { return Delete(TEXT("innerlink/")); }},
		{"the same, entered", [&] { return Delete(TEXT("innerlink/.")); }},
		{"a link to its parent, entered", [&] { return Delete(TEXT("xlink/.")); }},
		{"the working folder through a link", [&] { return Delete(TEXT("xlink/inner")); }},
		{"the working folder through a link and back", [&] { return Delete(TEXT("xlink/inner/deeper/..")); }},
		{"a folder inside it through a link", [&] { return Delete(TEXT("xlink/inner/deeper")); },
			[](FSnapshot& S) { S.erase("x/inner/deeper"); }},
	});
	std::filesystem::current_path(Previous);
}

TEST_F(FLinkTest, SavingWritesTheFileTheNameLeadsToAndKeepsItsLinks)
{
	const TArray<FString> Long = LongerThanTheDisk();
	std::string LongBytes;
	for (const FString& Line : Long) LongBytes += Utf8(Line) + "\r\n";
	const auto SaveOnAFullDisk = [&](const TCHAR* Path) {
		FScopedFileSizeLimit Limit(4096);
		return Limit.IsSet() && Save(Path, Long);
	};
	RunCases({
		{"through its symbolic link", [&] { return Save(TEXT("sym.txt"), {TEXT("new")}); }, AlphaHolds("new\r\n")},
		{"through its hard link", [&] { return Save(TEXT("hard.txt"), {TEXT("new")}); }, AlphaHolds("new\r\n")},
		{"longer, under its own name", [&] { return Save(TEXT("x/a.txt"), Long); }, AlphaHolds(LongBytes)},
		{"shorter, through a folder link", [&] { return Save(TEXT("xlink/a.txt"), {TEXT("a")}); }, AlphaHolds("a\r\n")},
		{"through a link to nothing", [&] { return Save(TEXT("dangling"), {TEXT("new")}); },
			[](FSnapshot& S) { S["missing.txt"] = NewFile("new\r\n"); }},
		{"a full disk, through its symbolic link", [&] { return SaveOnAFullDisk(TEXT("sym.txt")); }},
		{"a full disk, through its hard link", [&] { return SaveOnAFullDisk(TEXT("hard.txt")); }},
		{"read-only, through its symbolic link", [&] { return Save(TEXT("sym.txt"), {TEXT("new")}); }, nullptr,
			[&] { ::chmod(NativeAt(TEXT("x/a.txt")).c_str(), 0440); }},
		{"a link to a folder", [&] { return Save(TEXT("xlink"), {TEXT("new")}); }},
	});
}

TEST_F(FLinkTest, AppendingWritesTheFileTheNameLeadsToAndKeepsItsLinks)
{
	const auto AppendOnAFullDisk = [&](const TCHAR* Path) {
		FScopedFileSizeLimit Limit(4096);
		return Limit.IsSet() && Append(Path, LongerThanTheDisk(), false);
	};
	RunCases({
		{"after the file, through its symbolic link", [&] { return Append(TEXT("sym.txt"), {TEXT("more")}, false); },
			AlphaHolds("alpha\r\nmore\r\n")},
		{"before the file, through its hard link", [&] { return Append(TEXT("hard.txt"), {TEXT("more")}, true); },
			AlphaHolds("more\r\nalpha\r\n")},
		{"a full disk, through its symbolic link", [&] { return AppendOnAFullDisk(TEXT("sym.txt")); }},
		{"a full disk, through its hard link", [&] { return AppendOnAFullDisk(TEXT("hard.txt")); }},
		{"read-only, through its hard link", [&] { return Append(TEXT("hard.txt"), {TEXT("more")}, false); }, nullptr,
			[&] { ::chmod(NativeAt(TEXT("x/a.txt")).c_str(), 0440); }},
		{"a link to nothing", [&] { return Append(TEXT("dangling"), {TEXT("more")}, false); }},
		{"a link to a folder", [&] { return Append(TEXT("xlink"), {TEXT("more")}, false); }},
	});
}

TEST_F(FLinkTest, ADiskThatFillsWhileTheFileGrowsLeavesItsOldContents)
{
	std::filesystem::create_directories(NativeAt(TEXT("disk")));
	FFullDiskMount Disk(NativeAt(TEXT("disk")));
	if (!Disk.IsMounted()) GTEST_SKIP() << Disk.Reason();
	// The file (one page) and its second name; then room for the new contents (three pages) once, beside it,
	// and not for the file to grow to them as well.
	const std::filesystem::path Filler = NativeAt(TEXT("disk/filler"));
	std::filesystem::resize_file(Filler, std::filesystem::file_size(Filler) / 4096 * 4096 - 4 * 4096);
	WriteBytes(TEXT("disk/notes.txt"), "old\r\n");
	ASSERT_EQ(ReadBytes(TEXT("disk/notes.txt")), "old\r\n");
	std::filesystem::create_hard_link(NativeAt(TEXT("disk/notes.txt")), NativeAt(TEXT("disk/other-name.txt")));
	TArray<FString> Lines;
	for (int32 I = 0; I < 300; ++I) Lines.Add(FString::Printf(TEXT("line %03d of about three pages"), I));
	const FSnapshot Before = Snapshot();

	EXPECT_FALSE(Save(TEXT("disk/notes.txt"), Lines));
	EXPECT_EQ(Snapshot(), Before);
	EXPECT_EQ(ReadBytes(TEXT("disk/other-name.txt")), "old\r\n");
}
