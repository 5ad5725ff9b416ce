/*
 * Resolves soft object paths to live objects and loads the missing ones from registered makers or
 * asset files. A path is split into package and asset name; LoadAsset first looks for a live
 * object, then for a built-in maker, and last reads the file under the package's mount point and
 * hands it to the loader registered for its Class entry. Mounts, loaders, makers and the last
 * error share one state, and the mount initializer runs when a content directory is first asked
 * for. FSoftObjectPtr puts a weak cache in front of the path.
 */
#include "UObject/SoftObjectPath.h"
#include "UObject/SoftObjectPtr.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <mutex>

namespace
{
struct FContentState
{
	TMap<FString, FString> Mounts;
	TMap<FString, FContentLoading::FLoader> Loaders;
	TMap<FString, TFunction<UObject*(UObject*, FName)>> BuiltIns;
	TFunction<void()> MountInitializer;
	bool bMountsInitialized = false;
	FString LastError;
};

FContentState& State()
{
	static FContentState S;
	return S;
}

void EnsureMounts()
{
	FContentState& S = State();
	if (!S.bMountsInitialized && S.MountInitializer)
	{
		// Set before the call, so an initializer that asks for a content directory doesn't start
		// itself again.
		S.bMountsInitialized = true;
		S.MountInitializer();
	}
}

// "/Mount/Folder/Package" -> ("/Mount/", "Folder/Package").
bool SplitMount(const FString& PackageName, FString& OutRoot, FString& OutRest)
{
	if (!PackageName.StartsWith(TEXT("/"))) return false;
	const int32 Slash = PackageName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
	// Rejects a path with no second slash, where Find gives -1, and one with an empty mount name
	// such as //Town. For /Game/Maps/Town the slash is at 5, giving /Game/ and Maps/Town.
	if (Slash <= 1) return false;
	OutRoot = PackageName.Left(Slash + 1);
	OutRest = PackageName.Mid(Slash + 1);
	return !OutRest.IsEmpty();
}
} // namespace

FSoftObjectPath::FSoftObjectPath(const UObject* Object)
{
	// The direct outer's name serves as the package name. An object without an outer leaves the
	// path unset.
	if (Object && Object->GetOuter()) SetPath(Object->GetOuter()->GetName() + TEXT(".") + Object->GetName());
}

void FSoftObjectPath::SetPath(const FString& Path)
{
	PackageName.Reset();
	AssetName.Reset();
	FString Trimmed = Path.TrimStartAndEnd();
	if (Trimmed.IsEmpty() || Trimmed == TEXT("None")) return;
	// Object paths in text may carry the class: Material'/Game/M.M'.
	const int32 Quote = Trimmed.Find(TEXT("'"));
	// For Material'/Game/M.M' the quote is at 8 and the length is 19, so Mid takes 9 characters
	// from position 9: /Game/M.M.
	if (Quote >= 0 && Trimmed.EndsWith(TEXT("'"))) Trimmed = Trimmed.Mid(Quote + 1, Trimmed.Len() - Quote - 2);
	FString Left, Right;
	if (Trimmed.Split(TEXT("."), &Left, &Right, ESearchCase::CaseSensitive, ESearchDir::FromEnd))
	{
		PackageName = Left;
		AssetName = Right;
	}
	else
	{
		// Without a dot the last folder step names the asset too: /Game/Maps/Town means the asset
		// Town in the package /Game/Maps/Town.
		PackageName = Trimmed;
		int32 LastSlash = Trimmed.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		AssetName = LastSlash >= 0 ? Trimmed.Mid(LastSlash + 1) : Trimmed;
	}
}

FString FSoftObjectPath::ToString() const
{
	return IsNull() ? FString() : PackageName + TEXT(".") + AssetName;
}

UObject* FSoftObjectPath::ResolveObject() const
{
	if (IsNull()) return nullptr;
	// The asset is searched only inside its package, so assets of the same name in other packages
	// don't match. This never loads anything.
	UObject* Package = StaticFindObject(nullptr, nullptr, *PackageName, false);
	if (!Package) return nullptr;
	UObject* Object = StaticFindObject(nullptr, Package, *AssetName, false);
	// StaticFindObject also returns objects marked as garbage. Rejecting them here lets LoadAsset
	// make a new one.
	return ::IsValid(Object) ? Object : nullptr;
}

UObject* FSoftObjectPath::TryLoad() const
{
	return FContentLoading::LoadAsset(*this);
}

const FString* FContentLoading::FAssetFile::Find(const TCHAR* Key) const
{
	// The entries keep their file order, so the first of several equal keys wins here. The others
	// can still be reached by walking Entries.
	for (const TPair<FString, FString>& Entry : Entries)
	{
		if (Entry.Key == Key) return &Entry.Value;
	}
	return nullptr;
}

void FContentLoading::RegisterMountPoint(const FString& RootPath, const FString& ContentDir)
{
	// RootPath must have a slash at both ends, as in /Game/, because SplitMount produces that form
	// and the lookup needs an exact key.
	State().Mounts.Add(RootPath, ContentDir);
}

void FContentLoading::UnregisterMountPoint(const FString& RootPath)
{
	State().Mounts.Remove(RootPath);
}

FString FContentLoading::GetMountContentDir(const FString& RootPath)
{
	EnsureMounts();
	const FString* Dir = State().Mounts.Find(RootPath);
	return Dir ? *Dir : FString();
}

void FContentLoading::RegisterLoader(const FString& ClassName, FLoader Loader)
{
	State().Loaders.Add(ClassName, MoveTemp(Loader));
}

void FContentLoading::RegisterBuiltIn(const FString& ObjectPath, TFunction<UObject*(UObject*, FName)> Maker)
{
	State().BuiltIns.Add(ObjectPath, MoveTemp(Maker));
}

void FContentLoading::SetMountInitializer(TFunction<void()> Initializer)
{
	State().MountInitializer = MoveTemp(Initializer);
	// Clearing the flag makes the new initializer run at the next request for a content directory,
	// even if an earlier one has already run.
	State().bMountsInitialized = false;
}

FString FContentLoading::GetPackageFileName(const FString& LongPackageName)
{
	FString Root, Rest;
	if (!SplitMount(LongPackageName, Root, Rest)) return FString();
	const FString Dir = GetMountContentDir(Root);
	if (Dir.IsEmpty()) return FString();
	FString File = Dir;
	if (!File.EndsWith(TEXT("/"))) File += TEXT("/");
	// With /Game/ mounted at Content, the package /Game/Maps/Town gives Content/Maps/Town.zasset.
	// An empty result means a malformed name or an unknown mount.
	return File + Rest + TEXT(".zasset");
}

bool FContentLoading::ReadAssetFile(const FString& FileName, FAssetFile& Out)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *FileName)) return false;
	Out.FileName = FileName;
	Out.Entries.Reset();
	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines, false);
	for (const FString& RawLine : Lines)
	{
		FString Line = RawLine;
		const int32 Hash = Line.Find(TEXT("#"));
		// A # starts a comment anywhere in the line, so a value can't contain one.
		if (Hash >= 0) Line = Line.Left(Hash);
		Line = Line.TrimStartAndEnd();
		if (Line.IsEmpty()) continue;
		FString Key, Value;
		// Splits at the first =, so the value may contain further ones. Lines without any = are
		// skipped without an error.
		if (!Line.Split(TEXT("="), &Key, &Value, ESearchCase::CaseSensitive)) continue;
		Out.Entries.Add(TPair<FString, FString>(Key.TrimStartAndEnd(), Value.TrimStartAndEnd()));
	}
	return true;
}

UObject* FContentLoading::LoadAsset(const FSoftObjectPath& Path)
{
	if (Path.IsNull()) return nullptr;
	if (UObject* Existing = Path.ResolveObject()) return Existing;
	FContentState& S = State();
	const FString ObjectPath = Path.ToString();
	UPackage* Package = nullptr;
	// Kept in a lambda so that the package is made only once a maker or loader is known. A path
	// that fails before that leaves no empty package behind.
	auto MakePackage = [&]() {
		UObject* Found = StaticFindObject(nullptr, nullptr, *Path.GetLongPackageName(), false);
		Package = Found ? static_cast<UPackage*>(Found) : CreatePackage(*Path.GetLongPackageName());
		Package->AddToRoot();
	};
	if (const TFunction<UObject*(UObject*, FName)>* Maker = S.BuiltIns.Find(ObjectPath))
	{
		MakePackage();
		UObject* Object = (*Maker)(Package, FName(*Path.GetAssetName()));
		// Rooted so that the collector keeps the asset while nothing refers to it yet. Loaded
		// assets therefore stay until they are taken off the root.
		if (Object) Object->AddToRoot();
		return Object;
	}
	const FString FileName = GetPackageFileName(Path.GetLongPackageName());
	FAssetFile File;
	if (FileName.IsEmpty() || !ReadAssetFile(FileName, File))
	{
		S.LastError = FString::Printf(TEXT("%s: no asset file"), *ObjectPath);
		return nullptr;
	}
	const FString* ClassName = File.Find(TEXT("Class"));
	// The file's Class entry picks the loader by its registered name. A file without that entry
	// fails in the same way as an unknown class.
	const FLoader* Loader = ClassName ? S.Loaders.Find(*ClassName) : nullptr;
	if (!Loader)
	{
		S.LastError = FString::Printf(TEXT("%s: no loader for class '%s'"), *FileName, ClassName ? **ClassName : TEXT(""));
		return nullptr;
	}
	MakePackage();
	FString Error;
	UObject* Object = (*Loader)(Package, FName(*Path.GetAssetName()), File, Error);
	if (!Object)
	{
		S.LastError = FString::Printf(TEXT("%s: %s"), *FileName, *Error);
		return nullptr;
	}
	Object->AddToRoot();
	return Object;
}

FString FContentLoading::GetLastError()
{
	// Holds the message of the latest recorded failure. A later success doesn't clear it, so read
	// it only after a load has returned null.
	return State().LastError;
}

UObject* StaticLoadObject(UClass* Class, UObject*, const TCHAR* Name)
{
	UObject* Object = FSoftObjectPath(Name).TryLoad();
	// The class is checked after loading, so an asset of the wrong class gives null here but stays
	// loaded.
	return Object && (!Class || Object->IsA(Class)) ? Object : nullptr;
}

FSoftObjectPtr::FSoftObjectPtr(const UObject* InObject) : Path(InObject), Object(InObject) {}

UObject* FSoftObjectPtr::Get() const
{
	// The weak pointer answers first and saves the search by name. When its object is gone, the
	// path is resolved again, so the pointer can find a replacement made under the same name.
	if (UObject* Resolved = Object.Get()) return Resolved;
	UObject* Resolved = Path.ResolveObject();
	if (Resolved) Object = Resolved;
	return Resolved;
}

UObject* FSoftObjectPtr::LoadSynchronous() const
{
	if (UObject* Resolved = Get()) return Resolved;
	UObject* Loaded = Path.TryLoad();
	if (Loaded) Object = Loaded;
	return Loaded;
}
