// FSoftObjectPath: the path of an asset object, "/Mount/Folder/Package.Object", resolved by name and loaded from
// content on demand. FContentLoading is the stand-in's seam behind it: mount points that map "/Mount/" to a
// content folder, and loaders that turn an asset file of the stand-in's own text format into an object.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

struct COREUOBJECT_API FSoftObjectPath
{
	FSoftObjectPath() = default;
	FSoftObjectPath(const FString& Path) { SetPath(Path); }
	FSoftObjectPath(const TCHAR* Path) { SetPath(FString(Path)); }
	explicit FSoftObjectPath(const UObject* Object);

	void SetPath(const FString& Path);
	// "/Mount/Folder/Package.Object", or empty.
	FString ToString() const;
	FString GetAssetPathString() const { return ToString(); }
	// "/Mount/Folder/Package".
	const FString& GetLongPackageName() const { return PackageName; }
	const FString& GetAssetName() const { return AssetName; }
	bool IsValid() const { return !PackageName.IsEmpty(); }
	bool IsNull() const { return PackageName.IsEmpty(); }
	void Reset() { PackageName.Reset(); AssetName.Reset(); }

	// Game thread: the object when it is already in memory, else null.
	UObject* ResolveObject() const;
	// Game thread: the object, loading it from content when it is not in memory yet; null when the path names
	// no loadable asset.
	UObject* TryLoad() const;

	bool operator==(const FSoftObjectPath& O) const { return PackageName == O.PackageName && AssetName == O.AssetName; }
	bool operator!=(const FSoftObjectPath& O) const { return !(*this == O); }

private:
	FString PackageName;
	FString AssetName;
};

// The content side of loading (game thread). An asset file is "<content folder>/<Folder>/<Package>.zasset":
// UTF-8 text, one "Key = Value" per line, '#' starting a comment; its "Class" key names the class of the asset
// (for example "Material"), whose registered loader makes the object from the file's keys.
class COREUOBJECT_API FContentLoading
{
public:
	// One asset file, read: keys in file order (a key may repeat).
	struct FAssetFile
	{
		FString FileName;
		TArray<TPair<FString, FString>> Entries;
		// The first value of the key, or null.
		const FString* Find(const TCHAR* Key) const;
	};
	// Makes the object named AssetName in Package from the file; null (and an error in OutError) when it cannot.
	using FLoader = TFunction<UObject*(UObject* Package, FName AssetName, const FAssetFile& File, FString& OutError)>;

	// "/Name/" (with both slashes) serves the files of ContentDir. Registering a mount again replaces its folder.
	static void RegisterMountPoint(const FString& RootPath, const FString& ContentDir);
	static void UnregisterMountPoint(const FString& RootPath);
	// The folder of a mount point, or empty.
	static FString GetMountContentDir(const FString& RootPath);
	static void RegisterLoader(const FString& ClassName, FLoader Loader);
	// Objects that are not files (built-in assets such as the engine's basic shapes): made on first load.
	static void RegisterBuiltIn(const FString& ObjectPath, TFunction<UObject*(UObject* Package, FName AssetName)> Maker);

	// The file of a package path, whether or not it exists ("" when no mount point serves it).
	static FString GetPackageFileName(const FString& LongPackageName);
	// Reads and parses an asset file; false when it is missing or unreadable.
	static bool ReadAssetFile(const FString& FileName, FAssetFile& Out);
	// Loads (or finds) the object of a path; the error of the last failed load stays readable for tests.
	static UObject* LoadAsset(const FSoftObjectPath& Path);
	static FString GetLastError();
	// Called once at start-up by whoever owns the mounts (the engine), so the first load sees them.
	static void SetMountInitializer(TFunction<void()> Initializer);
};

// Game thread: loads an object by path ("/Mount/Package.Object"), as the engine's StaticLoadObject does.
COREUOBJECT_API UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name);
template <typename T>
T* LoadObject(UObject* Outer, const TCHAR* Name)
{
	return static_cast<T*>(StaticLoadObject(T::StaticClass(), Outer, Name));
}
