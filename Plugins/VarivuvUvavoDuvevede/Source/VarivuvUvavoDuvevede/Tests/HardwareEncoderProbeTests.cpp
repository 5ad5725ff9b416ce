/*
 * Checks how encoder probing names media subtypes and lists H.264 encoders. The naming test builds
 * GUIDs from bare codes and compares the returned names. The enumeration tests call
 * ListH264Encoders directly, then run ProbeH264Encoders and look for leftover objects and task
 * memory. The failure switch and the counters are global, so each test has to leave them as it
 * found them.
 */
#include "HardwareEncoderProbe.h"
#include "MFSinkWriterTestHooks.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <combaseapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Puts the code in the first field and keeps the fixed tail shared by media subtypes. 0x34363248,
// read from its lowest byte, spells H264.
GUID Subtype(uint32 Code) { return GUID{Code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}; }
std::string Name(const GUID& G) { return std::string(TCHAR_TO_UTF8(*GetMediaTypeName(G))); }
} // namespace

TEST(HardwareEncoderProbe, MediaTypeNames)
{
	EXPECT_EQ(Name(Subtype(0x34363248)), "MFVideoFormat_H264");
	EXPECT_EQ(Name(Subtype(0x56555949)), "MFVideoFormat_IYUV");
	EXPECT_EQ(Name(Subtype(0x00000000)), "MFVideoFormat_Base");
	EXPECT_EQ(Name(Subtype(0x00000050)), "WAVE_FORMAT_MPEG");
	EXPECT_EQ(Name(Subtype(0x00000071)), "D3DFMT_A16B16G16R16");
	EXPECT_EQ(Name(Subtype(0x20637664)), "MFVideoFormat_DVC");
	EXPECT_EQ(Name(Subtype(0x53564548)), "MFVideoFormat_HEVC_ES");
	EXPECT_EQ(Name(Subtype(0x31687664)), "MFVideoFormat_DVH1");
	EXPECT_EQ(Name(Subtype(0x1610)), "WAVE_FORMAT_MPEG_HEAAC");
	EXPECT_EQ(Name(Subtype(0x16)), "MFVideoFormat_RGB32");
	EXPECT_EQ(Name(Subtype(0x12345678)), "");
	EXPECT_EQ(Name(MFMediaType_Video), "");
	// The same code under another GUID pattern is not a subtype.
	GUID Other = Subtype(0x34363248);
	// Flips one bit of the last byte, 0x71 to 0x70, so only the tail differs and a lookup by code
	// alone would fail here.
	Other.Data4[7] ^= 1;
	EXPECT_EQ(Name(Other), "");
}

TEST(HardwareEncoderProbe, ListsFFmpegsEncodersAndReleasesThem)
{
	ASSERT_EQ(MFStartup(MF_VERSION, MFSTARTUP_FULL), S_OK);
	const MFT_REGISTER_TYPE_INFO Filter{MFMediaType_Video, MFVideoFormat_H264};
	IMFActivate** Activates = nullptr;
	uint32 Count = 0;
	ASSERT_TRUE(ListH264Encoders(Filter, Activates, Count));
	ASSERT_GE(Count, 1u);
	bool bFoundX264 = false;
	for (uint32 I = 0; I < Count; ++I)
	{
		LPWSTR Friendly = nullptr;
		UINT32 Length = 0;
		ASSERT_EQ(Activates[I]->GetAllocatedString(MFT_FRIENDLY_NAME_Attribute, &Friendly, &Length), S_OK);
		bFoundX264 |= std::u16string(Friendly).find(u"libx264") != std::u16string::npos;
		// The attribute call allocates the string, and the caller must free it.
		CoTaskMemFree(Friendly);
		UINT32 BlobSize = 0;
		EXPECT_EQ(Activates[I]->GetBlobSize(MFT_INPUT_TYPES_Attributes, &BlobSize), S_OK);
		// The blob is an array of type records, so a remainder would mean a cut-off entry.
		EXPECT_EQ(BlobSize % sizeof(MFT_REGISTER_TYPE_INFO), 0u);
		Activates[I]->Release();
	}
	// The array is a separate allocation from the objects it points to, so both need releasing.
	CoTaskMemFree(Activates);
	EXPECT_TRUE(bFoundX264);

	ProbeH264Encoders();
	EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), 0);
	EXPECT_EQ(GetCoTaskMemBlocksInUse(), 0);
	MFShutdown();
}

TEST(HardwareEncoderProbe, FailedEnumerationListsNothing)
{
	FMFSinkWriterTestHooks::SetTransformEnumFails(true);
	const MFT_REGISTER_TYPE_INFO Filter{MFMediaType_Video, MFVideoFormat_H264};
	IMFActivate** Activates = nullptr;
	uint32 Count = 0;
	EXPECT_FALSE(ListH264Encoders(Filter, Activates, Count));
	EXPECT_EQ(Activates, nullptr);
	EXPECT_EQ(Count, 0u);
	ProbeH264Encoders();
	EXPECT_EQ(GetCoTaskMemBlocksInUse(), 0);
	// The expectations above are non-fatal, so this reset is reached even when one fails and later
	// tests enumerate normally.
	FMFSinkWriterTestHooks::SetTransformEnumFails(false);
}
