// FPaths: the engine's folders and path-string helpers. Folders end with "/"; separators are "/".
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class CORE_API FPaths
{
public:
	// The project's folder. It comes from the .uproject path that the command line names ("-project=" or
	// the first argument), else from the folder the build configured.
	static FString ProjectDir();
	static FString ProjectContentDir() { return ProjectDir() + TEXT("Content/"); }
	static FString ProjectConfigDir() { return ProjectDir() + TEXT("Config/"); }
	static FString ProjectPluginsDir() { return ProjectDir() + TEXT("Plugins/"); }
	// "-saveddir=" on the command line moves it, so that tests and runs keep their output apart.
	static FString ProjectSavedDir();
	static FString ProjectLogDir() { return ProjectSavedDir() + TEXT("Logs/"); }
	// Where screenshots go: Saved/Screenshots/<platform>/.
	static FString ScreenShotDir();
	static FString ProjectIntermediateDir() { return ProjectDir() + TEXT("Intermediate/"); }
	static FString ProjectUserDir() { return ProjectDir(); }
	static FString EngineDir();
	static FString EngineUserDir();
	static FString EngineContentDir() { return EngineDir() + TEXT("Content/"); }
	static FString GetProjectFilePath();
	static void SetProjectFilePath(const FString& NewGameProjectFilePath);

	static bool FileExists(const FString& InPath);
	static bool DirectoryExists(const FString& InPath);
	static bool IsRelative(const FString& InPath);
	static bool IsDrive(const FString& InPath);

	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);
	static FString GetCleanFilename(const FString& InPath);
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);
	static FString GetPath(const FString& InPath);
	static FString GetPathLeaf(const FString& InPath);
	static FString ChangeExtension(const FString& InPath, const FString& InNewExtension);
	static FString SetExtension(const FString& InPath, const FString& InNewExtension);
	static void NormalizeFilename(FString& InPath);
	static void NormalizeDirectoryName(FString& InPath);
	static bool CollapseRelativeDirectories(FString& InPath);
	static void RemoveDuplicateSlashes(FString& InPath);
	// A relative path is taken against the executable's folder (BaseDir); "\" becomes "/", "." and ".." parts collapse.
	static FString ConvertRelativePathToFull(const FString& InPath);
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);
	static bool MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo);
	static FString GetRelativePathToRoot() { return TEXT("../../../"); }

	template <typename... PathTypes>
	static FString Combine(PathTypes&&... InPaths)
	{
		const FString Parts[] = {FString(InPaths)...};
		FString Out;
		for (const FString& Part : Parts) Out /= Part;
		return Out;
	}
};
