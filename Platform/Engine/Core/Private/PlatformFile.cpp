// The platform file on this machine's POSIX file system. Paths are UTF-8 on disk; "\" is read as a separator,
// as Windows reads it, and the empty path means the working folder.
#include "HAL/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "HAL/PlatformProcess.h"

#include <functional>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
std::string ToNative(const TCHAR* Path)
{
	FString P(Path);
	P.ReplaceCharInline('\\', '/');
	if (P.IsEmpty()) return ".";
	return P.ToUtf8();
}

// Read only when its permission bits say so, or when it lies on a file system mounted read-only: there the
// bits still allow writing, and every write fails.
bool IsReadOnlyOnDisk(const std::string& Native, mode_t Mode)
{
	// Only the owner's write bit is examined, whoever runs the process. If statvfs fails, the
	// answer falls back to writable.
	if ((Mode & S_IWUSR) == 0) return true;
	struct statvfs Vfs;
	return ::statvfs(Native.c_str(), &Vfs) == 0 && (Vfs.f_flag & ST_RDONLY) != 0;
}

// Uses lstat, which looks at the link itself; stat would follow it and report the target. A path
// that can't be examined counts as no link.
bool IsSymbolicLink(const TCHAR* Path)
{
	struct stat St;
	return ::lstat(ToNative(Path).c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

FDateTime FromTimespec(const struct timespec& T)
{
	// A tick is 100 nanoseconds, hence the division: 1 s and 500,000,000 ns make 10,000,000 +
	// 5,000,000 ticks after the start of 1970.
	return FDateTime(1970, 1, 1) + FTimespan(int64(T.tv_sec) * ETimespan::TicksPerSecond + int64(T.tv_nsec) / 100);
}

class FPosixFileHandle : public IFileHandle
{
public:
	explicit FPosixFileHandle(int InFd) : Fd(InFd) {}
	~FPosixFileHandle() override { ::close(Fd); }
	int64 Tell() override { return ::lseek(Fd, 0, SEEK_CUR); }
	bool Seek(int64 NewPosition) override { return ::lseek(Fd, NewPosition, SEEK_SET) == NewPosition; }
	bool Read(uint8* Destination, int64 BytesToRead) override
	{
		while (BytesToRead > 0)
		{
			const ssize_t Got = ::read(Fd, Destination, size_t(BytesToRead));
			if (Got < 0 && errno == EINTR) continue;
			if (Got <= 0) return false;
			Destination += Got;
			BytesToRead -= Got;
		}
		return true;
	}
	bool Write(const uint8* Source, int64 BytesToWrite) override
	{
		while (BytesToWrite > 0)
		{
			const ssize_t Put = ::write(Fd, Source, size_t(BytesToWrite));
			if (Put < 0 && errno == EINTR) continue;
			if (Put <= 0) return false;
			Source += Put;
			BytesToWrite -= Put;
		}
		return true;
	}
	bool Flush(bool bFullFlush) override { return !bFullFlush || ::fsync(Fd) == 0; }
	bool Truncate(int64 NewSize) override
	{
		int Result;
		do Result = ::ftruncate(Fd, off_t(NewSize));
		while (Result != 0 && errno == EINTR);
		return Result == 0;
	}
	int64 Size() override
	{
		struct stat St;
		return ::fstat(Fd, &St) == 0 ? int64(St.st_size) : -1;
	}
private:
	int Fd;
};

class FPosixPlatformFile final : public IPlatformFile
{
public:
	bool FileExists(const TCHAR* Filename) override
	{
		struct stat St;
		return ::stat(ToNative(Filename).c_str(), &St) == 0 && S_ISREG(St.st_mode);
	}
	int64 FileSize(const TCHAR* Filename) override
	{
		struct stat St;
		return ::stat(ToNative(Filename).c_str(), &St) == 0 && S_ISREG(St.st_mode) ? int64(St.st_size) : -1;
	}
	bool DeleteFile(const TCHAR* Filename) override
	{
		return FileExists(Filename) && ::unlink(ToNative(Filename).c_str()) == 0;
	}
	bool IsReadOnly(const TCHAR* Filename) override
	{
		struct stat St;
		const std::string Native = ToNative(Filename);
		return ::stat(Native.c_str(), &St) == 0 && IsReadOnlyOnDisk(Native, St.st_mode);
	}
	bool MoveFile(const TCHAR* To, const TCHAR* From) override
	{
		if (::rename(ToNative(From).c_str(), ToNative(To).c_str()) == 0) return true;
		// Across file systems a move is a copy and a delete.
		return errno == EXDEV && CopyFile(To, From) && DeleteFile(From);
	}
	bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override
	{
		struct stat St;
		const std::string Native = ToNative(Filename);
		if (::stat(Native.c_str(), &St) != 0) return false;
		const mode_t Mode = bNewReadOnlyValue ? (St.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (St.st_mode | S_IWUSR);
		return ::chmod(Native.c_str(), Mode) == 0;
	}
	FDateTime GetTimeStamp(const TCHAR* Filename) override
	{
		struct stat St;
		return ::stat(ToNative(Filename).c_str(), &St) == 0 ? FromTimespec(St.st_mtim) : FDateTime::MinValue();
	}
	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override
	{
		FFileStatData Data;
		const std::string Native = ToNative(FilenameOrDirectory);
		struct statx Stx;
		if (::statx(AT_FDCWD, Native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &Stx) != 0)
		{
			return Data;
		}
		auto FromStatx = [](const struct statx_timestamp& T) {
			return FDateTime(1970, 1, 1) + FTimespan(int64(T.tv_sec) * ETimespan::TicksPerSecond + int64(T.tv_nsec) / 100);
		};
		Data.bIsDirectory = S_ISDIR(Stx.stx_mode);
		Data.bIsReadOnly = IsReadOnlyOnDisk(Native, Stx.stx_mode);
		Data.FileSize = Data.bIsDirectory ? -1 : int64(Stx.stx_size);
		Data.ModificationTime = FromStatx(Stx.stx_mtime);
		Data.AccessTime = FromStatx(Stx.stx_atime);
		Data.CreationTime = (Stx.stx_mask & STATX_BTIME) ? FromStatx(Stx.stx_btime) : FromStatx(Stx.stx_ctime);
		Data.bIsValid = true;
		return Data;
	}
	bool DirectoryExists(const TCHAR* Directory) override
	{
		struct stat St;
		return ::stat(ToNative(Directory).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
	}
	bool CreateDirectory(const TCHAR* Directory) override
	{
		return ::mkdir(ToNative(Directory).c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(Directory));
	}
	bool DeleteDirectory(const TCHAR* Directory) override { return ::rmdir(ToNative(Directory).c_str()) == 0; }
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
	{
		DIR* Dir = ::opendir(ToNative(Directory).c_str());
		if (!Dir) return false;
		FString Base(Directory);
		bool bContinue = true;
		while (bContinue)
		{
			const dirent* Entry = ::readdir(Dir);
			if (!Entry) break;
			const std::string Name = Entry->d_name;
			if (Name == "." || Name == "..") continue;
			const FString Full = Base.IsEmpty() ? FString(Name) : Base / FString(Name);
			bContinue = Visitor.Visit(*Full, DirectoryExists(*Full));
		}
		::closedir(Dir);
		return bContinue;
	}
	// A symbolic link to a folder is visited as a folder but never entered: a link cycle would not end, and a link
	// out of the tree would take the walk (and a recursive delete) somewhere else.
	bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
	{
		struct FRecurse : FDirectoryVisitor
		{
			FPosixPlatformFile& File;
			FDirectoryVisitor& Inner;
			FRecurse(FPosixPlatformFile& F, FDirectoryVisitor& V) : File(F), Inner(V) {}
			bool Visit(const TCHAR* Name, bool bIsDirectory) override
			{
				if (!Inner.Visit(Name, bIsDirectory)) return false;
				return !bIsDirectory || IsSymbolicLink(Name) || File.IterateDirectory(Name, *this);
			}
		} Recurse(*this, Visitor);
		return IterateDirectory(Directory, Recurse);
	}
	// Removes links, not what they point to.
	bool DeleteDirectoryRecursively(const TCHAR* Directory) override
	{
		if (IsSymbolicLink(Directory)) return false;
		struct FCollector : FDirectoryVisitor
		{
			TArray<FString> Files, Dirs;
			bool Visit(const TCHAR* Name, bool bIsDirectory) override
			{
				(bIsDirectory && !IsSymbolicLink(Name) ? Dirs : Files).Add(Name);
				return true;
			}
		} Collector;
		IterateDirectory(Directory, Collector);
		for (const FString& File : Collector.Files)
		{
			if (!IsSymbolicLink(*File)) SetReadOnly(*File, false);
			::unlink(ToNative(*File).c_str());
		}
		for (const FString& Dir : Collector.Dirs) DeleteDirectoryRecursively(*Dir);
		return DeleteDirectory(Directory) && !DirectoryExists(Directory);
	}
	IFileHandle* OpenRead(const TCHAR* Filename, bool) override
	{
		const int Fd = ::open(ToNative(Filename).c_str(), O_RDONLY | O_CLOEXEC);
		return Fd >= 0 ? new FPosixFileHandle(Fd) : nullptr;
	}
	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool) override
	{
		const int Fd = ::open(ToNative(Filename).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (bAppend ? 0 : O_TRUNC), 0666);
		if (Fd < 0) return nullptr;
		if (bAppend && ::lseek(Fd, 0, SEEK_END) < 0)
		{
			::close(Fd);
			return nullptr;
		}
		return new FPosixFileHandle(Fd);
	}
	FString GetFilenameOnDisk(const TCHAR* Filename) override
	{
		char* Resolved = ::realpath(ToNative(Filename).c_str(), nullptr);
		if (!Resolved) return Filename;
		const FString OnDisk{std::string(Resolved)};
		::free(Resolved);
		return OnDisk;
	}
};

// Both name one existing file: the same device and inode, links followed.
bool IsSameFile(const TCHAR* A, const TCHAR* B)
{
	struct stat StA, StB;
	return ::stat(ToNative(A).c_str(), &StA) == 0 && ::stat(ToNative(B).c_str(), &StB) == 0 && StA.st_dev == StB.st_dev &&
		StA.st_ino == StB.st_ino;
}
} // namespace

bool IPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead, EPlatformFileWrite)
{
	// Opening the target for writing would empty the source before a byte of it is read.
	if (IsSameFile(To, From)) return false;
	IFileHandle* Source = OpenRead(From, true);
	if (!Source) return false;
	IFileHandle* Dest = OpenWrite(To, false, true);
	if (!Dest)
	{
		delete Source;
		return false;
	}
	static constexpr int64 ChunkSize = 1 << 20;
	TArray<uint8> Chunk;
	Chunk.SetNumUninitialized(int32(ChunkSize));
	int64 Left = Source->Size();
	bool bOk = Left >= 0;
	while (bOk && Left > 0)
	{
		const int64 Now = Left < ChunkSize ? Left : ChunkSize;
		bOk = Source->Read(Chunk.GetData(), Now) && Dest->Write(Chunk.GetData(), Now);
		Left -= Now;
	}
	delete Source;
	delete Dest;
	if (!bOk) DeleteFile(To);
	return bOk;
}

bool IPlatformFile::CreateDirectoryTree(const TCHAR* Directory)
{
	FString Path(Directory);
	Path.ReplaceCharInline('\\', '/');
	// An empty path succeeds because IFileManager passes the folder part of a file name, which is
	// empty for a bare name.
	if (Path.IsEmpty() || DirectoryExists(*Path)) return true;
	// Splitting drops empty parts and with them the leading slash, so it is restored here.
	// "/a//b/" then builds "/a" and "/a/b", creating each level that doesn't exist before going
	// deeper.
	FString Built = Path.StartsWith(TEXT("/")) ? FString(TEXT("/")) : FString();
	TArray<FString> Parts;
	Path.ParseIntoArray(Parts, TEXT("/"), true);
	for (const FString& Part : Parts)
	{
		Built = Built.IsEmpty() ? Part : (Built.EndsWith(TEXT("/")) ? Built + Part : Built + TEXT("/") + Part);
		if (!DirectoryExists(*Built) && !CreateDirectory(*Built)) return false;
	}
	return DirectoryExists(*Path);
}

// The general version, built only on the interface's own calls, for platform files that don't
// override it. It too lists a folder completely before removing anything from it, and relies on
// the final folder removal to reveal leftovers.
bool IPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory)
{
	struct FCollector : FDirectoryVisitor
	{
		TArray<FString> Files, Dirs;
		bool Visit(const TCHAR* Name, bool bIsDirectory) override
		{
			(bIsDirectory ? Dirs : Files).Add(Name);
			return true;
		}
	} Collector;
	IterateDirectory(Directory, Collector);
	for (const FString& File : Collector.Files)
	{
		SetReadOnly(*File, false);
		DeleteFile(*File);
	}
	for (const FString& Dir : Collector.Dirs) DeleteDirectoryRecursively(*Dir);
	return DeleteDirectory(Directory) && !DirectoryExists(Directory);
}

bool IPlatformFile::CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting)
{
	FString Dest(DestinationDirectory), Src(Source);
	// Both names lose their trailing slash so that the visitor can splice them. With source
	// "/a/src" and target "/b", the entry "/a/src/x/y.txt" leaves "/x/y.txt" and becomes
	// "/b/x/y.txt".
	FPaths::NormalizeDirectoryName(Dest);
	FPaths::NormalizeDirectoryName(Src);
	if (!DirectoryExists(*Src)) return false;
	if (!DirectoryExists(*Dest) && !CreateDirectoryTree(*Dest)) return false;
	struct FCopier : FDirectoryVisitor
	{
		IPlatformFile& File;
		FString Src, Dest;
		bool bOverwrite;
		bool bOk = true;
		FCopier(IPlatformFile& F, FString S, FString D, bool B) : File(F), Src(MoveTemp(S)), Dest(MoveTemp(D)), bOverwrite(B) {}
		bool Visit(const TCHAR* Name, bool bIsDirectory) override
		{
			const FString Relative = FString(Name).Mid(Src.Len());
			const FString Target = Dest + Relative;
			if (bIsDirectory)
			{
				// The call stands before bOk so that it still runs after an earlier failure: one
				// bad entry makes the result false but doesn't stop the rest. Folders are visited
				// before their contents, so a target folder is attempted before the files in it.
				bOk = File.CreateDirectoryTree(*Target) && bOk;
				return true;
			}
			if (File.FileExists(*Target))
			{
				// A file that is already there and may not be replaced is skipped and doesn't
				// count as a failure.
				if (!bOverwrite) return true;
				if (File.IsReadOnly(*Target)) File.SetReadOnly(*Target, false);
			}
			bOk = File.CopyFile(*Target, Name) && bOk;
			return true;
		}
	} Copier(*this, Src, Dest, bOverwriteAllExisting);
	IterateDirectoryRecursively(*Src, Copier);
	return Copier.bOk;
}

// The general walk for platform files without their own: parent before contents, with the same
// visitor passed down through IterateDirectory so that a stop request reaches every level.
bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	struct FRecurse : FDirectoryVisitor
	{
		IPlatformFile& File;
		FDirectoryVisitor& Inner;
		FRecurse(IPlatformFile& F, FDirectoryVisitor& V) : File(F), Inner(V) {}
		bool Visit(const TCHAR* Name, bool bIsDirectory) override
		{
			if (!Inner.Visit(Name, bIsDirectory)) return false;
			return !bIsDirectory || File.IterateDirectory(Name, *this);
		}
	} Recurse(*this, Visitor);
	return IterateDirectory(Directory, Recurse);
}

namespace
{
// Adds to the caller's array without clearing it, and holds a reference, so that array must
// outlive the walk. The suffix is plain text compared with case; a "*" in it has no special
// meaning here.
struct FSuffixCollector : IPlatformFile::FDirectoryVisitor
{
	TArray<FString>& Found;
	FString Suffix;
	FSuffixCollector(TArray<FString>& F, const TCHAR* Ext) : Found(F), Suffix(Ext ? Ext : TEXT("")) {}
	bool Visit(const TCHAR* Name, bool bIsDirectory) override
	{
		if (!bIsDirectory && FString(Name).EndsWith(Suffix, ESearchCase::CaseSensitive)) Found.Add(Name);
		return true;
	}
};
} // namespace

void IPlatformFile::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	FSuffixCollector Collector(FoundFiles, FileExtension);
	IterateDirectory(Directory, Collector);
}

void IPlatformFile::FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	FSuffixCollector Collector(FoundFiles, FileExtension);
	IterateDirectoryRecursively(Directory, Collector);
}

FPlatformFileManager& FPlatformFileManager::Get()
{
	static FPlatformFileManager Manager;
	return Manager;
}

IPlatformFile& FPlatformFileManager::GetPlatformFile()
{
	static FPosixPlatformFile Physical;
	// The POSIX implementation serves until another is set, and again once null is set. The
	// manager holds only a pointer to the replacement and doesn't delete it, so whoever sets it
	// must keep it alive.
	return Topmost ? *Topmost : Physical;
}

void FPlatformFileManager::SetPlatformFile(IPlatformFile* NewTopmost) { Topmost = NewTopmost; }

// ---- IFileManager -------------------------------------------------------------------------------------------

namespace
{
// Looked up on each call instead of stored, so a newly set platform file is used from the next
// operation on.
IPlatformFile& PF() { return FPlatformFileManager::Get().GetPlatformFile(); }

bool MatchesWildcard(const FString& Name, const FString& Pattern)
{
	// "*" and "?" wildcards, without case, as the engine's file manager matches.
	const FString N = Name.ToLower(), P = Pattern.ToLower();
	std::function<bool(int32, int32)> Match = [&](int32 I, int32 J) -> bool {
		if (J == P.Len()) return I == N.Len();
		if (P[J] == '*') return Match(I, J + 1) || (I < N.Len() && Match(I + 1, J));
		return I < N.Len() && (P[J] == '?' || P[J] == N[I]) && Match(I + 1, J + 1);
	};
	return Match(0, 0);
}
} // namespace

IFileManager& IFileManager::Get()
{
	static IFileManager Manager;
	return Manager;
}

bool IFileManager::FileExists(const TCHAR* Filename) { return PF().FileExists(Filename); }
bool IFileManager::DirectoryExists(const TCHAR* InDirectory) { return PF().DirectoryExists(InDirectory); }
bool IFileManager::MakeDirectory(const TCHAR* Path, bool Tree) { return Tree ? PF().CreateDirectoryTree(Path) : PF().CreateDirectory(Path); }
bool IFileManager::DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree)
{
	// A missing folder counts as success unless the caller insists that it exists. Delete treats
	// missing files the same way.
	if (!PF().DirectoryExists(Path)) return !RequireExists;
	return Tree ? PF().DeleteDirectoryRecursively(Path) : PF().DeleteDirectory(Path);
}
bool IFileManager::Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool)
{
	if (!PF().FileExists(Filename)) return !RequireExists;
	if (PF().IsReadOnly(Filename))
	{
		// Without EvenReadOnly a read-only file is refused here. unlink itself depends on the
		// folder's permissions, not the file's, and would not protect it.
		if (!EvenReadOnly) return false;
		PF().SetReadOnly(Filename, false);
	}
	return PF().DeleteFile(Filename);
}
bool IFileManager::Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool)
{
	// Tested before anything is touched, because the platform's rename would silently replace the
	// file.
	if (!Replace && PF().FileExists(Dest)) return false;
	PF().CreateDirectoryTree(*FPaths::GetPath(Dest));
	return PF().MoveFile(Dest, Src);
}
uint32 IFileManager::Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool)
{
	if (!Replace && PF().FileExists(Dest)) return 1;
	PF().CreateDirectoryTree(*FPaths::GetPath(Dest));
	// The result is a code, not a bool: 0 is success and 1 is failure, so a plain truth test reads
	// it backwards.
	return PF().CopyFile(Dest, Src) ? 0 : 1;
}
bool IFileManager::IsReadOnly(const TCHAR* Filename) { return PF().IsReadOnly(Filename); }
int64 IFileManager::FileSize(const TCHAR* Filename) { return PF().FileSize(Filename); }
FDateTime IFileManager::GetTimeStamp(const TCHAR* Filename) { return PF().GetTimeStamp(Filename); }
FFileStatData IFileManager::GetStatData(const TCHAR* FilenameOrDirectory) { return PF().GetStatData(FilenameOrDirectory); }

void IFileManager::FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories)
{
	const FString Wildcard(Filename);
	// Only the last part may hold wildcards; the folder in front is taken literally. Results are
	// bare names without that folder, unlike those of the platform file's FindFiles, which keep
	// it.
	FString Dir = FPaths::GetPath(Wildcard);
	FString Pattern = FPaths::GetCleanFilename(Wildcard);
	if (Pattern.IsEmpty()) Pattern = TEXT("*");
	// "*.*" is read as Windows reads it, as all names. Taken literally it would miss names without
	// a dot.
	if (Pattern == TEXT("*.*")) Pattern = TEXT("*");
	struct FVisitor : IPlatformFile::FDirectoryVisitor
	{
		TArray<FString>& Out;
		FString Pattern;
		bool bFiles, bDirs;
		FVisitor(TArray<FString>& O, FString P, bool F, bool D) : Out(O), Pattern(MoveTemp(P)), bFiles(F), bDirs(D) {}
		bool Visit(const TCHAR* Name, bool bIsDirectory) override
		{
			const FString Clean = FPaths::GetCleanFilename(Name);
			if (((bIsDirectory && bDirs) || (!bIsDirectory && bFiles)) && MatchesWildcard(Clean, Pattern)) Out.Add(Clean);
			return true;
		}
	} Visitor(FileNames, Pattern, Files, Directories);
	PF().IterateDirectory(*Dir, Visitor);
}

void IFileManager::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	FString Ext = FileExtension ? FString(FileExtension) : FString();
	if (Ext.StartsWith(TEXT("*"))) Ext.RightChopInline(1);
	if (!Ext.IsEmpty() && !Ext.StartsWith(TEXT("."))) Ext = FString(TEXT(".")) + Ext;
	FindFiles(FoundFiles, *(FString(Directory) / (FString(TEXT("*")) + Ext)), true, false);
}

void IFileManager::FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename,
	bool Files, bool Directories, bool bClearFileNames)
{
	// Clears at the top call only. The recursive calls pass false, since otherwise each subfolder
	// would wipe out what was found before it.
	if (bClearFileNames) FileNames.Reset();
	TArray<FString> Here;
	FindFiles(Here, *(FString(StartDirectory) / Filename), Files, Directories);
	for (const FString& Name : Here) FileNames.Add(FString(StartDirectory) / Name);
	TArray<FString> SubDirs;
	// Subfolders are listed with "*" and not with the caller's pattern, so "*.txt" also finds
	// files in folders whose own names don't match it.
	FindFiles(SubDirs, *(FString(StartDirectory) / TEXT("*")), false, true);
	for (const FString& Sub : SubDirs)
	{
		FindFilesRecursive(FileNames, *(FString(StartDirectory) / Sub), Filename, Files, Directories, false);
	}
}

FString IFileManager::ConvertToRelativePath(const TCHAR* Filename)
{
	FString Path = FPaths::ConvertRelativePathToFull(Filename);
	// The engine's root lies on this machine's one root; a path with a drive letter is on another drive, and no
	// relative path leads there.
	const bool bOtherDrive = Path.Len() >= 2 && FChar::IsAlpha(Path[0]) && Path[1] == ':';
	if (bOtherDrive) return Path;
	const FString Base(FPlatformProcess::BaseDir());
	// Base counts as a folder only if it ends in a slash; otherwise MakePathRelativeTo starts from
	// its parent.
	FPaths::MakePathRelativeTo(Path, *Base);
	return Path;
}

FString IFileManager::ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) { return FPaths::ConvertRelativePathToFull(Filename); }
FString IFileManager::ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) { return FPaths::ConvertRelativePathToFull(Filename); }
IFileHandle* IFileManager::CreateFileReader(const TCHAR* Filename) { return PF().OpenRead(Filename); }
IFileHandle* IFileManager::CreateFileWriter(const TCHAR* Filename, bool bAppend)
{
	// Writing creates the missing parent folders first, as opening a file doesn't do so. The
	// handle returned is null if the open fails; otherwise the caller has to delete it, which
	// closes the file.
	PF().CreateDirectoryTree(*FPaths::GetPath(Filename));
	return PF().OpenWrite(Filename, bAppend);
}
