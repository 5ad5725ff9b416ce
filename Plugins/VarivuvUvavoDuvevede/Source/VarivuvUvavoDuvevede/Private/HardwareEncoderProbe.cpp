/*
 * Asks Media Foundation for the encoder transforms that produce H.264, reads each one's class id,
 * name and input types, and lets all of it go again. The probe owns the activation array that the
 * listing fills, and releases its elements before the array itself. Subtype names come from a
 * static table keyed by GUID, built on first use, in which each GUID is made from a 32-bit code. A
 * transform that lacks an attribute is passed over without failing the listing.
 */
#include "HardwareEncoderProbe.h"

#include "Containers/Map.h"

#include <cstring>

#include "Windows/AllowWindowsPlatformTypes.h"
#include <combaseapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace
{
// The enumeration's flags: synchronous, asynchronous and hardware transforms, sorted and filtered.
constexpr UINT32 EnumFlags = MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_ASYNCMFT | MFT_ENUM_FLAG_HARDWARE | MFT_ENUM_FLAG_SORTANDFILTER;

// Media subtypes share one base GUID and differ in the first field: H264 becomes
// 34363248-0000-0010-8000-00AA00389B71.
constexpr GUID SubtypeFromCode(uint32 Code)
{
	return GUID{Code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
// Packs the first character into the lowest byte, so NV12 gives 0x3231564E. The array bound of 5
// admits only four characters and the terminator, and the uint8 casts keep a negative char from
// spreading into the higher bytes.
constexpr uint32 FourCC(const char (&Code)[5])
{
	return uint32(uint8(Code[0])) | (uint32(uint8(Code[1])) << 8) | (uint32(uint8(Code[2])) << 16) | (uint32(uint8(Code[3])) << 24);
}

struct FGuidKey
{
	GUID Guid;
	bool operator==(const FGuidKey& Other) const { return Guid == Other.Guid; }
};
// TMap finds this by argument-dependent lookup. It leaves out most of Data4, which is harmless
// because equality compares the whole GUID and the table's keys differ in Data1.
uint32 GetTypeHash(const FGuidKey& Key)
{
	return Key.Guid.Data1 * 1009u + uint32(Key.Guid.Data2) * 7u + uint32(Key.Guid.Data3) * 3u + uint32(Key.Guid.Data4[0]);
}

struct FNamedSubtype
{
	uint32 Code;
	const TCHAR* Name;
};

// In build order: a later row with the same code replaces the earlier name.
const FNamedSubtype NamedSubtypes[] = {
	{0x00000000, TEXT("MFVideoFormat_Base")},
	{0x16, TEXT("MFVideoFormat_RGB32")},
	{0x15, TEXT("MFVideoFormat_ARGB32")},
	{0x14, TEXT("MFVideoFormat_RGB24")},
	{0x18, TEXT("MFVideoFormat_RGB555")},
	{0x17, TEXT("MFVideoFormat_RGB565")},
	{0x29, TEXT("MFVideoFormat_RGB8")},
	{0x32, TEXT("MFVideoFormat_L8")},
	{0x51, TEXT("MFVideoFormat_L16")},
	{0x50, TEXT("MFVideoFormat_D16")},
	{FourCC("AI44"), TEXT("MFVideoFormat_AI44")},
	{FourCC("AYUV"), TEXT("MFVideoFormat_AYUV")},
	{FourCC("YUY2"), TEXT("MFVideoFormat_YUY2")},
	{FourCC("YVYU"), TEXT("MFVideoFormat_YVYU")},
	{FourCC("YVU9"), TEXT("MFVideoFormat_YVU9")},
	{FourCC("UYVY"), TEXT("MFVideoFormat_UYVY")},
	{FourCC("NV11"), TEXT("MFVideoFormat_NV11")},
	{FourCC("NV12"), TEXT("MFVideoFormat_NV12")},
	{FourCC("YV12"), TEXT("MFVideoFormat_YV12")},
	{FourCC("I420"), TEXT("MFVideoFormat_I420")},
	{FourCC("IYUV"), TEXT("MFVideoFormat_IYUV")},
	{FourCC("Y210"), TEXT("MFVideoFormat_Y210")},
	{FourCC("Y216"), TEXT("MFVideoFormat_Y216")},
	{FourCC("Y410"), TEXT("MFVideoFormat_Y410")},
	{FourCC("Y416"), TEXT("MFVideoFormat_Y416")},
	{FourCC("Y41P"), TEXT("MFVideoFormat_Y41P")},
	{FourCC("Y41T"), TEXT("MFVideoFormat_Y41T")},
	{FourCC("Y42T"), TEXT("MFVideoFormat_Y42T")},
	{FourCC("P210"), TEXT("MFVideoFormat_P210")},
	{FourCC("P216"), TEXT("MFVideoFormat_P216")},
	{FourCC("P010"), TEXT("MFVideoFormat_P010")},
	{FourCC("P016"), TEXT("MFVideoFormat_P016")},
	{FourCC("v210"), TEXT("MFVideoFormat_v210")},
	{FourCC("v216"), TEXT("MFVideoFormat_v216")},
	{FourCC("v410"), TEXT("MFVideoFormat_v410")},
	{FourCC("MP43"), TEXT("MFVideoFormat_MP43")},
	{FourCC("MP4S"), TEXT("MFVideoFormat_MP4S")},
	{FourCC("M4S2"), TEXT("MFVideoFormat_M4S2")},
	{FourCC("MP4V"), TEXT("MFVideoFormat_MP4V")},
	{FourCC("WMV1"), TEXT("MFVideoFormat_WMV1")},
	{FourCC("WMV2"), TEXT("MFVideoFormat_WMV2")},
	{FourCC("WMV3"), TEXT("MFVideoFormat_WMV3")},
	{FourCC("WVC1"), TEXT("MFVideoFormat_WVC1")},
	{FourCC("MSS1"), TEXT("MFVideoFormat_MSS1")},
	{FourCC("MSS2"), TEXT("MFVideoFormat_MSS2")},
	{FourCC("MPG1"), TEXT("MFVideoFormat_MPG1")},
	{FourCC("dvsl"), TEXT("MFVideoFormat_DVSL")},
	{FourCC("dvsd"), TEXT("MFVideoFormat_DVSD")},
	{FourCC("dvhd"), TEXT("MFVideoFormat_DVHD")},
	{FourCC("dv25"), TEXT("MFVideoFormat_DV25")},
	{FourCC("dv50"), TEXT("MFVideoFormat_DV50")},
	{FourCC("dvh1"), TEXT("MFVideoFormat_DVH1")},
	{FourCC("dvc "), TEXT("MFVideoFormat_DVC")},
	{FourCC("H264"), TEXT("MFVideoFormat_H264")},
	{FourCC("H265"), TEXT("MFVideoFormat_H265")},
	{FourCC("MJPG"), TEXT("MFVideoFormat_MJPG")},
	{FourCC("420O"), TEXT("MFVideoFormat_420O")},
	{FourCC("HEVC"), TEXT("MFVideoFormat_HEVC")},
	{FourCC("HEVS"), TEXT("MFVideoFormat_HEVC_ES")},
	{FourCC("VP80"), TEXT("MFVideoFormat_VP80")},
	{FourCC("VP90"), TEXT("MFVideoFormat_VP90")},
	{FourCC("ORAW"), TEXT("MFVideoFormat_ORAW")},
	{0x1F, TEXT("D3DFMT_A2B10G10R10")},
	{0x71, TEXT("D3DFMT_A16B16G16R16")},
	{0x1600, TEXT("WAVE_FORMAT_MPEG_ADTS_AAC")},
	{0x1610, TEXT("WAVE_FORMAT_MPEG_HEAAC")},
	{0x50, TEXT("WAVE_FORMAT_MPEG")},
	{0x55, TEXT("WAVE_FORMAT_MPEGLAYER3")},
	{0x1, TEXT("WAVE_FORMAT_PCM")},
	{0x3, TEXT("WAVE_FORMAT_IEEE_FLOAT")},
};
static_assert(sizeof(NamedSubtypes) / sizeof(NamedSubtypes[0]) == 70, "the table's rows");

// The static is initialised once even if two threads make the first call together, and the map is
// only read afterwards.
const TMap<FGuidKey, FString>& SubtypeNames()
{
	static const TMap<FGuidKey, FString> Names = [] {
		TMap<FGuidKey, FString> Table;
		for (const FNamedSubtype& Row : NamedSubtypes)
		{
			// Add overwrites an equal key. Code 0x50 occurs twice, so it ends up as
			// WAVE_FORMAT_MPEG, and the 70 rows give 69 entries.
			Table.Add(FGuidKey{SubtypeFromCode(Row.Code)}, FString(Row.Name));
		}
		return Table;
	}();
	return Names;
}
} // namespace

FString GetMediaTypeName(const GUID& Guid)
{
	const FString* Name = SubtypeNames().Find(FGuidKey{Guid});
	return Name ? *Name : FString();
}

bool ListH264Encoders(const MFT_REGISTER_TYPE_INFO& OutputFilter, IMFActivate**& OutActivates, uint32& OutCount)
{
	UINT32 Count = 0;
	// The null input filter accepts encoders of any input type. On failure OutCount is left as it
	// was, so the caller must set it to zero beforehand.
	if (FAILED(MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER, EnumFlags, nullptr, &OutputFilter, &OutActivates, &Count)))
	{
		return false;
	}
	OutCount = Count;

	for (uint32 Index = 0; Index < OutCount; ++Index)
	{
		IMFActivate* Activate = OutActivates[Index];
		GUID Clsid;
		// A skipped entry stays in the array and in the count, so the caller still releases it.
		if (FAILED(Activate->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &Clsid)))
		{
			continue;
		}
		LPOLESTR ClsidText = nullptr;
		if (FAILED(StringFromIID(Clsid, &ClsidText)))
		{
			continue;
		}
		LPWSTR FriendlyName = nullptr;
		UINT32 NameLength = 0;
		if (FAILED(Activate->GetAllocatedString(MFT_FRIENDLY_NAME_Attribute, &FriendlyName, &NameLength)))
		{
			// Only the class id text has been allocated at this point.
			CoTaskMemFree(ClsidText);
			continue;
		}

		TArray<MFT_REGISTER_TYPE_INFO> InputTypes;
		TArray<FString> InputSubtypeNames;
		UINT32 BlobSize = 0;
		TArray<uint8> Blob;
		// A transform without this attribute simply leaves both lists empty.
		if (SUCCEEDED(Activate->GetBlobSize(MFT_INPUT_TYPES_Attributes, &BlobSize)))
		{
			Blob.SetNumZeroed(int32(BlobSize));
			UINT32 Written = 0;
			if (SUCCEEDED(Activate->GetBlob(MFT_INPUT_TYPES_Attributes, Blob.GetData(), BlobSize, &Written)))
			{
				// A record is two GUIDs, 32 bytes, so 96 bytes give 3 entries; the division drops
				// an incomplete one at the end.
				const uint32 Entries = Written / sizeof(MFT_REGISTER_TYPE_INFO);
				for (uint32 Entry = 0; Entry < Entries; ++Entry)
				{
					MFT_REGISTER_TYPE_INFO Info;
					// Copied out because a byte array does not promise the alignment of the
					// structure.
					std::memcpy(&Info, Blob.GetData() + Entry * sizeof(MFT_REGISTER_TYPE_INFO), sizeof(Info));
					InputTypes.Add(Info);
					// Other major types get no name, so the two lists can differ in length and
					// their indices need not correspond.
					if (Info.guidMajorType == MFMediaType_Video || Info.guidMajorType == MFMediaType_Audio)
					{
						InputSubtypeNames.Add(GetMediaTypeName(Info.guidSubtype));
					}
				}
			}
		}

		// The findings are diagnostic only: nothing of them is kept.
		CoTaskMemFree(ClsidText);
		// GetAllocatedString allocates with the COM task allocator, so the string has to go back
		// through CoTaskMemFree.
		CoTaskMemFree(FriendlyName);
	}
	return true;
}

void ProbeH264Encoders()
{
	const MFT_REGISTER_TYPE_INFO OutputFilter{MFMediaType_Video, MFVideoFormat_H264};
	IMFActivate** Activates = nullptr;
	uint32 Count = 0;
	// The result can be ignored: after a failure Count is still 0 and the loop releases nothing.
	ListH264Encoders(OutputFilter, Activates, Count);
	for (uint32 Index = 0; Index < Count; ++Index)
	{
		Activates[Index]->Release();
	}
	// Freed last, since the loop above reads its pointers; a null array is accepted.
	CoTaskMemFree(Activates);
}
