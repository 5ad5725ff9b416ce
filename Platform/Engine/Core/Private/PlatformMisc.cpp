#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"

#include <mutex>
#include <sys/statvfs.h>

namespace
{
std::mutex GDeviceMutex;
FString GDeviceOverride;

FString CpuInfoValue(const FString& CpuInfo, const TCHAR* Key)
{
	TArray<FString> Lines;
	CpuInfo.ParseIntoArrayLines(Lines);
	for (const FString& Line : Lines)
	{
		FString Name, Value;
		if (Line.Split(TEXT(":"), &Name, &Value) && Name.TrimStartAndEnd() == Key) return Value.TrimStartAndEnd();
	}
	return FString();
}
} // namespace

FString FPlatformMisc::GetDeviceMakeAndModel()
{
	{
		std::lock_guard<std::mutex> Lock(GDeviceMutex);
		if (!GDeviceOverride.IsEmpty()) return GDeviceOverride;
	}
	// A machine can pose as another device: "-DeviceMakeAndModel=<make>|<model>", or the Engine configuration's
	// [PlatformMisc] DeviceMakeAndModel.
	FString Posed;
	if (FParse::Value(FCommandLine::Get(), TEXT("-DeviceMakeAndModel="), Posed) && !Posed.IsEmpty()) return Posed;
	if (GConfig && GConfig->GetString(TEXT("PlatformMisc"), TEXT("DeviceMakeAndModel"), Posed, GEngineIni) && !Posed.IsEmpty()) return Posed;
	FString CpuInfo;
	FFileHelper::LoadFileToString(CpuInfo, TEXT("/proc/cpuinfo"));
	FString Make = CpuInfoValue(CpuInfo, TEXT("vendor_id"));
	FString Model = CpuInfoValue(CpuInfo, TEXT("model name"));
	if (Make.IsEmpty()) Make = TEXT("Generic");
	if (Model.IsEmpty()) Model = TEXT("PC");
	return Make + TEXT("|") + Model;
}

void FPlatformMisc::SetDeviceMakeAndModel(const FString& Description)
{
	std::lock_guard<std::mutex> Lock(GDeviceMutex);
	GDeviceOverride = Description;
}

bool FPlatformMisc::GetDiskTotalAndFreeSpace(const FString& InPath, uint64& TotalNumberOfBytes, uint64& NumberOfFreeBytes)
{
	FString Path = InPath;
	Path.ReplaceCharInline('\\', '/');
	struct statvfs Vfs;
	if (::statvfs(Path.IsEmpty() ? "." : Path.ToUtf8().c_str(), &Vfs) != 0) return false;
	TotalNumberOfBytes = uint64(Vfs.f_blocks) * Vfs.f_frsize;
	NumberOfFreeBytes = uint64(Vfs.f_bavail) * Vfs.f_frsize;
	return true;
}
