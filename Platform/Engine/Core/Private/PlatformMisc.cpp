#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"

#include <mutex>
#include <sys/statvfs.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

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
#if defined(__x86_64__)
// Whether the processor has AVX and the further leaf 1 ECX bits Leaf1Bits, and the system keeps the AVX registers:
// leaf 1 ECX bit 27 the system's XSAVE, 28 AVX; XCR0 bits 1 and 2 say the system saves the XMM and YMM registers.
bool HasAvxWith(unsigned int Leaf1Bits)
{
	unsigned int A = 0, B = 0, C = 0, D = 0;
	if (!__get_cpuid(1, &A, &B, &C, &D)) return false;
	const unsigned int Needed = (1u << 27) | (1u << 28) | Leaf1Bits;
	if ((C & Needed) != Needed) return false;
	unsigned int Low = 0, High = 0;
	__asm__("xgetbv" : "=a"(Low), "=d"(High) : "c"(0));
	return (Low & 0x6u) == 0x6u;
}
#endif
} // namespace

bool FPlatformMisc::HasF16CInstructionSet()
{
#if defined(__x86_64__)
	// Asked of CPUID directly: not every compiler's __builtin_cpu_supports knows "f16c". Leaf 1 ECX bit 29: F16C.
	static const bool bHas = HasAvxWith(1u << 29);
	return bHas;
#else
	return false;
#endif
}

bool FPlatformMisc::HasAVX2InstructionSet()
{
#if defined(__x86_64__)
	// Leaf 7 EBX bit 5: AVX2.
	static const bool bHas = [] {
		unsigned int A = 0, B = 0, C = 0, D = 0;
		return HasAvxWith(0) && __get_cpuid_count(7, 0, &A, &B, &C, &D) && (B & (1u << 5)) != 0;
	}();
	return bHas;
#else
	return false;
#endif
}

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
	// An empty Description removes the override and lets the later sources answer again.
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
