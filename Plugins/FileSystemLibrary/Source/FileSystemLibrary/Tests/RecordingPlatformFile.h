// A platform file in front of the real one that records every call with its arguments, so tests can see what
// reached the platform (and that some calls never did).
#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformFileManager.h"

// Installs itself as the current platform file for its lifetime and forwards each call to the one
// it replaced. Only methods that call Note leave a trace: read-only flags, time stamps,
// single-folder creation and deletion, iteration, opening and on-disk names pass through
// unrecorded, so their absence from Calls proves nothing.
class FRecordingPlatformFile final : public IPlatformFile
{
public:
	// Lower has to be taken before this object is installed; fetched afterwards it would be this
	// object, and each call would recurse without end.
	FRecordingPlatformFile() : Lower(FPlatformFileManager::Get().GetPlatformFile()) { FPlatformFileManager::Get().SetPlatformFile(this); }
	// Without this the manager would keep pointing at a destroyed object.
	~FRecordingPlatformFile() override { FPlatformFileManager::Get().SetPlatformFile(nullptr); }

	// One line per noted call, in call order. Each is added before forwarding, so calls that fail
	// are listed too.
	TArray<FString> Calls;

	bool FileExists(const TCHAR* F) override { Note(TEXT("FileExists"), F); return Lower.FileExists(F); }
	int64 FileSize(const TCHAR* F) override { Note(TEXT("FileSize"), F); return Lower.FileSize(F); }
	bool DeleteFile(const TCHAR* F) override { Note(TEXT("DeleteFile"), F); return Lower.DeleteFile(F); }
	bool IsReadOnly(const TCHAR* F) override { return Lower.IsReadOnly(F); }
	bool MoveFile(const TCHAR* To, const TCHAR* From) override { Note(TEXT("MoveFile"), To, From); return Lower.MoveFile(To, From); }
	bool SetReadOnly(const TCHAR* F, bool B) override { return Lower.SetReadOnly(F, B); }
	FDateTime GetTimeStamp(const TCHAR* F) override { return Lower.GetTimeStamp(F); }
	FFileStatData GetStatData(const TCHAR* F) override { Note(TEXT("GetStatData"), F); return Lower.GetStatData(F); }
	bool DirectoryExists(const TCHAR* D) override { Note(TEXT("DirectoryExists"), D); return Lower.DirectoryExists(D); }
	bool CreateDirectory(const TCHAR* D) override { return Lower.CreateDirectory(D); }
	bool DeleteDirectory(const TCHAR* D) override { return Lower.DeleteDirectory(D); }
	bool IterateDirectory(const TCHAR* D, FDirectoryVisitor& V) override { return Lower.IterateDirectory(D, V); }
	IFileHandle* OpenRead(const TCHAR* F, bool A) override { return Lower.OpenRead(F, A); }
	IFileHandle* OpenWrite(const TCHAR* F, bool A, bool R) override { return Lower.OpenWrite(F, A, R); }
	FString GetFilenameOnDisk(const TCHAR* F) override { return Lower.GetFilenameOnDisk(F); }
	bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags) override
	{
		Note(TEXT("CopyFile"), To, From, FString::Printf(TEXT("%d %d"), int32(ReadFlags), int32(WriteFlags)));
		return Lower.CopyFile(To, From, ReadFlags, WriteFlags);
	}
	// Steps that Lower takes on itself to build the tree don't come back through this object, so
	// the whole operation is one entry.
	bool CreateDirectoryTree(const TCHAR* D) override { Note(TEXT("CreateDirectoryTree"), D); return Lower.CreateDirectoryTree(D); }
	bool DeleteDirectoryRecursively(const TCHAR* D) override { Note(TEXT("DeleteDirectoryRecursively"), D); return Lower.DeleteDirectoryRecursively(D); }
	bool CopyDirectoryTree(const TCHAR* To, const TCHAR* From, bool bOverwrite) override
	{
		Note(TEXT("CopyDirectoryTree"), To, From, bOverwrite ? TEXT("overwrite") : TEXT("keep"));
		return Lower.CopyDirectoryTree(To, From, bOverwrite);
	}
	void FindFiles(TArray<FString>& Found, const TCHAR* D, const TCHAR* Ext) override { Note(TEXT("FindFiles"), D, Ext); Lower.FindFiles(Found, D, Ext); }
	void FindFilesRecursively(TArray<FString>& Found, const TCHAR* D, const TCHAR* Ext) override
	{
		Note(TEXT("FindFilesRecursively"), D, Ext);
		Lower.FindFilesRecursively(Found, D, Ext);
	}

private:
	// Builds "What(A, B, C)". A null A shows as "<null>", while a null B or an empty C is left
	// out: MoveFile with "b" and "a" gives "MoveFile(b, a)", destination first. An empty but
	// non-null B still adds its comma.
	void Note(const TCHAR* What, const TCHAR* A, const TCHAR* B = nullptr, const FString& C = FString())
	{
		FString Line = FString(What) + TEXT("(") + (A ? A : TEXT("<null>"));
		if (B) Line += FString(TEXT(", ")) + B;
		if (!C.IsEmpty()) Line += TEXT(", ") + C;
		Calls.Add(Line + TEXT(")"));
	}
	// Not owned; it must outlive this object.
	IPlatformFile& Lower;
};
