#include "ZorvacastPaths.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Paths.h"

namespace
{
const TCHAR* const ProductFolderName = TEXT("Zorvacast");

// The literal folder under the profile: a Documents or Videos folder that the user moved elsewhere is not
// followed.
FString ProductFolderUnderProfile(const TCHAR* KnownFolderName)
{
	const FString Profile = FPlatformMisc::GetEnvironmentVariable(TEXT("USERPROFILE"));
	FString Path = FPaths::Combine(Profile, KnownFolderName, ProductFolderName);
	FPaths::NormalizeDirectoryName(Path);
	return Path;
}
} // namespace

FString UZorvacastPaths::GetProjectBaseDirectory()
{
	return ProductFolderUnderProfile(TEXT("Documents"));
}

FString UZorvacastPaths::GetRecordingBaseDirectory()
{
	return ProductFolderUnderProfile(TEXT("Videos"));
}
