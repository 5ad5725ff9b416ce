#include "Misc/Paths.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"

#include <mutex>
#include <unistd.h>

#ifndef ZORVACAST_DEFAULT_PROJECT_DIR
#define ZORVACAST_DEFAULT_PROJECT_DIR ""
#endif

namespace
{
std::mutex GPathsMutex;
FString GProjectFilePath;

bool IsSlash(TCHAR C) { return C == '/' || C == '\\'; }

} // namespace

FString FPaths::GetProjectFilePath()
{
	std::lock_guard<std::mutex> Lock(GPathsMutex);
	// Empty means not yet settled, so setting an empty path makes the next call work it out again.
	// The command line is tried before the built-in default.
	if (GProjectFilePath.IsEmpty())
	{
		FString FromCommandLine;
		if (FParse::Value(FCommandLine::Get(), TEXT("-project="), FromCommandLine))
		{
			GProjectFilePath = FromCommandLine;
		}
		else
		{
			const FString Dir(ZORVACAST_DEFAULT_PROJECT_DIR);
			GProjectFilePath = Dir / TEXT("Zorvacast5_6C.uproject");
		}
		NormalizeFilename(GProjectFilePath);
	}
	return GProjectFilePath;
}

void FPaths::SetProjectFilePath(const FString& NewGameProjectFilePath)
{
	std::lock_guard<std::mutex> Lock(GPathsMutex);
	GProjectFilePath = NewGameProjectFilePath;
	NormalizeFilename(GProjectFilePath);
}

FString FPaths::ProjectDir()
{
	// Folder results end in "/" because callers append names directly: "/work/Game/Game.uproject"
	// gives "/work/Game/", and ProjectSavedDir then adds "Saved/".
	FString Dir = GetPath(GetProjectFilePath());
	Dir = ConvertRelativePathToFull(Dir);
	return Dir.EndsWith(TEXT("/")) ? Dir : Dir + TEXT("/");
}

FString FPaths::ProjectSavedDir()
{
	FString Dir;
	if (FParse::Value(FCommandLine::Get(), TEXT("-saveddir="), Dir) && !Dir.IsEmpty())
	{
		Dir = ConvertRelativePathToFull(Dir);
		return Dir.EndsWith(TEXT("/")) ? Dir : Dir + TEXT("/");
	}
	return ProjectDir() + TEXT("Saved/");
}

FString FPaths::EngineDir() { return ProjectDir() + TEXT("Platform/Engine/"); }

FString FPaths::EngineUserDir() { return FString(FPlatformProcess::UserDir()) + TEXT("UnrealEngine/5.6/"); }

bool FPaths::FileExists(const FString& InPath) { return IFileManager::Get().FileExists(*InPath); }

bool FPaths::DirectoryExists(const FString& InPath) { return IFileManager::Get().DirectoryExists(*InPath); }

bool FPaths::IsDrive(const FString& InPath)
{
	return InPath.Len() == 2 && InPath[1] == ':' ? true : (InPath.Len() == 3 && InPath[1] == ':' && IsSlash(InPath[2]));
}

bool FPaths::IsRelative(const FString& InPath)
{
	const bool bRooted = InPath.Len() > 0 && IsSlash(InPath[0]);
	// A letter and a colon are enough to count as absolute, with or without a slash after them, so
	// "C:Maps" is not relative.
	const bool bDrive = InPath.Len() >= 2 && FChar::IsAlpha(InPath[0]) && InPath[1] == ':';
	return !bRooted && !bDrive;
}

FString FPaths::GetCleanFilename(const FString& InPath)
{
	for (int32 I = InPath.Len() - 1; I >= 0; --I)
	{
		// A path that ends in a slash has an empty file name: "a/b/" gives "". GetPathLeaf is the
		// one that gives "b".
		if (IsSlash(InPath[I])) return InPath.Mid(I + 1);
	}
	return InPath;
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	// Only the last part is searched, so a dot in a folder name is not taken for an extension:
	// "v1.2/readme" has none. A leading dot does count: ".cfg" gives "cfg".
	const FString Filename = GetCleanFilename(InPath);
	int32 Dot;
	if (Filename.FindLastChar('.', Dot))
	{
		return Filename.Mid(Dot + (bIncludeDot ? 0 : 1));
	}
	return FString();
}

FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	FString Wk = bRemovePath ? GetCleanFilename(InPath) : InPath;
	int32 Dot;
	if (Wk.FindLastChar('.', Dot))
	{
		// With the path kept, the last dot may belong to a folder. In "v1.2/readme" the dot is at
		// 2 and the slash at 4, so nothing is cut; "v1/a.tar.gz" loses only ".gz".
		int32 LastSlash = INDEX_NONE;
		for (int32 I = Wk.Len() - 1; I >= 0; --I)
		{
			if (IsSlash(Wk[I])) { LastSlash = I; break; }
		}
		if (Dot > LastSlash) Wk.LeftInline(Dot);
	}
	return Wk;
}

FString FPaths::GetPath(const FString& InPath)
{
	for (int32 I = InPath.Len() - 1; I >= 0; --I)
	{
		if (IsSlash(InPath[I])) return InPath.Left(I);
	}
	return FString();
}

FString FPaths::GetPathLeaf(const FString& InPath)
{
	// Trailing slashes are dropped first, so "a/b//" gives "b". A lone "/" is left as it is and
	// has an empty leaf.
	FString Path = InPath;
	while (Path.Len() > 1 && IsSlash(Path[Path.Len() - 1])) Path.LeftChopInline(1);
	return GetCleanFilename(Path);
}

// Replaces an extension but does not add one: a name without a dot comes back unchanged, where
// SetExtension would append. An empty new extension removes the old one together with its dot.
FString FPaths::ChangeExtension(const FString& InPath, const FString& InNewExtension)
{
	int32 Dot;
	const FString Filename = GetCleanFilename(InPath);
	if (Filename.FindLastChar('.', Dot))
	{
		// Shifts the dot's index from the file name to the whole path: "maps/a.umap" has 11
		// characters, its name 6, and the dot is at 1, so 11 - 6 + 1 = 6.
		const int32 DotInPath = InPath.Len() - Filename.Len() + Dot;
		FString Result = InPath.Left(DotInPath);
		if (!InNewExtension.IsEmpty())
		{
			Result += InNewExtension.StartsWith(TEXT(".")) ? InNewExtension : FString(TEXT(".")) + InNewExtension;
		}
		return Result;
	}
	return InPath;
}

FString FPaths::SetExtension(const FString& InPath, const FString& InNewExtension)
{
	const FString Filename = GetCleanFilename(InPath);
	int32 Dot;
	FString Base = InPath;
	if (Filename.FindLastChar('.', Dot))
	{
		Base = InPath.Left(InPath.Len() - Filename.Len() + Dot);
	}
	if (InNewExtension.IsEmpty()) return Base;
	return Base + (InNewExtension.StartsWith(TEXT(".")) ? InNewExtension : FString(TEXT(".")) + InNewExtension);
}

void FPaths::NormalizeFilename(FString& InPath)
{
	InPath.ReplaceCharInline('\\', '/');
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	InPath.ReplaceCharInline('\\', '/');
	// Drops one trailing slash, except where it carries meaning: "/" and "C:/" are roots and would
	// become something else without it.
	if (InPath.EndsWith(TEXT("/")) && !InPath.EndsWith(TEXT("//")) && !InPath.EndsWith(TEXT(":/")) && InPath.Len() > 1)
	{
		InPath.LeftChopInline(1);
	}
}

void FPaths::RemoveDuplicateSlashes(FString& InPath)
{
	// One pass over "////" still leaves "//", so it repeats until a pass replaces nothing.
	while (InPath.ReplaceInline(TEXT("//"), TEXT("/")) > 0) {}
}

bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	// Removes "dir/.." pairs and "./" parts; fails when ".." would climb above the start.
	const bool bRooted = InPath.StartsWith(TEXT("/"));
	// Empty parts are kept, so a leading "/" survives as an empty first part. "/a/./b/../c" leaves
	// "", "a", "c", which join to "/a/c". InPath is written only on success; after a false return
	// it is unchanged.
	TArray<FString> Parts;
	InPath.ParseIntoArray(Parts, TEXT("/"), false);
	TArray<FString> Out;
	for (int32 I = 0; I < Parts.Num(); ++I)
	{
		const FString& Part = Parts[I];
		if (Part == TEXT(".") && I + 1 < Parts.Num()) continue;
		if (Part == TEXT(".."))
		{
			if (Out.Num() == 0 || Out.Last() == TEXT("..")) return false;
			// The lone empty part stands for the root. Popping it would turn an absolute path into
			// a relative one.
			if (Out.Num() == 1 && Out[0].IsEmpty() && bRooted) return false;
			Out.Pop();
			continue;
		}
		Out.Add(Part);
	}
	InPath = FString::Join(Out, TEXT("/"));
	return true;
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	// As the engine does: relative paths are taken against the executable's folder, not the working folder.
	return ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	FString FullyPathed;
	if (IsRelative(InPath))
	{
		FullyPathed = BasePath / InPath;
		if (InPath.IsEmpty() && !FullyPathed.EndsWith(TEXT("/"))) FullyPathed += TEXT("/");
	}
	else
	{
		FullyPathed = InPath;
	}
	NormalizeFilename(FullyPathed);
	CollapseRelativeDirectories(FullyPathed);
	if (FullyPathed.IsEmpty()) return FString(TEXT("/"));
	return FullyPathed;
}

bool FPaths::MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo)
{
	FString Target = ConvertRelativePathToFull(InPath);
	FString Source = ConvertRelativePathToFull(FString(InRelativeTo));
	// The added "x" makes GetPath cut the right part: "/a/b/" becomes "/a/b/x" and yields "/a/b",
	// while "/a/b/f" also yields "/a/b". A folder therefore needs its trailing slash, or its last
	// part is treated as a file name.
	Source = GetPath(Source + TEXT("x"));
	TArray<FString> T, S;
	Target.ParseIntoArray(T, TEXT("/"), true);
	Source.ParseIntoArray(S, TEXT("/"), true);
	int32 Common = 0;
	while (Common < T.Num() && Common < S.Num() && T[Common] == S[Common]) ++Common;
	FString Result;
	// One "../" for each source folder past the common start, then the rest of the target. From
	// "/a/b/" to "/a/c/d.txt" one part is shared, which gives "../c/d.txt". Equal folders give an
	// empty text.
	for (int32 I = Common; I < S.Num(); ++I) Result += TEXT("../");
	for (int32 I = Common; I < T.Num(); ++I)
	{
		Result += T[I];
		if (I + 1 < T.Num()) Result += TEXT("/");
	}
	InPath = Result;
	return true;
}

FString FPaths::ScreenShotDir() { return ProjectSavedDir() + TEXT("Screenshots/") + FPlatformMisc::GetPlatformName() + TEXT("/"); }
