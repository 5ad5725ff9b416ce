/*
 * Checks the basic Media Foundation objects: typed attribute stores, memory buffers, samples,
 * frame time conversion and the startup count. The tests create objects through the MFCreate
 * functions, read back what they stored and release everything. Hook counters for live objects and
 * startup balance then show whether references and startups were paired, so each test must leave
 * them at zero for the next.
 */
#include "MFAttributesImpl.h"
#include "MFSinkWriterTestHooks.h"
#include "mfapi.h"

#include <gtest/gtest.h>

TEST(MediaFoundationCore, AttributeStoreKeepsTypedValuesInOrder)
{
	ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
	IMFMediaType* Type = nullptr;
	ASSERT_EQ(MFCreateMediaType(&Type), S_OK);
	Type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
	// Width and height are packed into one UINT64 item, which is why the four calls here make four
	// items and not five.
	MFSetAttributeSize(Type, MF_MT_FRAME_SIZE, 1920, 1080);
	Type->SetUINT32(MF_MT_AVG_BITRATE, 20000000);
	Type->SetString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, u"Camera");

	UINT32 Count = 0, W = 0, H = 0, Bitrate = 0;
	GUID Key, Major;
	EXPECT_EQ(Type->GetCount(&Count), S_OK);
	EXPECT_EQ(Count, 4u);
	// Index 1 is the second key set, after the major type.
	Type->GetItemByIndex(1, &Key);
	EXPECT_EQ(Key, MF_MT_FRAME_SIZE);
	EXPECT_EQ(MFGetAttributeSize(Type, MF_MT_FRAME_SIZE, &W, &H), S_OK);
	EXPECT_EQ(W, 1920u);
	EXPECT_EQ(H, 1080u);
	EXPECT_EQ(Type->GetMajorType(&Major), S_OK);
	EXPECT_EQ(Major, MFMediaType_Video);
	// The null output pointer shows that the type mismatch is reported before the pointer would be
	// needed.
	EXPECT_EQ(Type->GetUINT64(MF_MT_AVG_BITRATE, nullptr), MF_E_INVALIDTYPE);
	EXPECT_EQ(Type->GetUINT32(MF_MT_SUBTYPE, &Bitrate), MF_E_ATTRIBUTENOTFOUND);

	LPWSTR Name = nullptr;
	UINT32 Length = 0;
	ASSERT_EQ(Type->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, &Name, &Length), S_OK);
	EXPECT_EQ(std::u16string(Name), u"Camera");
	EXPECT_EQ(Length, 6u);
	CoTaskMemFree(Name);

	IMFAttributes* AsAttributes = nullptr;
	ASSERT_EQ(Type->QueryInterface(IID_PPV_ARGS(&AsAttributes)), S_OK);
	AsAttributes->Release();
	Type->Release();
	EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), 0);
	EXPECT_EQ(GetCoTaskMemBlocksInUse(), 0);
	MFShutdown();
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
}

TEST(MediaFoundationCore, BuffersAndSamples)
{
	IMFMediaBuffer* Buffer = nullptr;
	ASSERT_EQ(MFCreateAlignedMemoryBuffer(100, MF_64_BYTE_ALIGNMENT, &Buffer), S_OK);
	BYTE* Data = nullptr;
	DWORD Max = 0;
	ASSERT_EQ(Buffer->Lock(&Data, &Max, nullptr), S_OK);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Data) % 64, 0u);
	// The maximum is the size asked for, not one rounded up to the 64-byte alignment.
	EXPECT_EQ(Max, 100u);
	Buffer->Unlock();
	EXPECT_EQ(Buffer->SetCurrentLength(101), E_INVALIDARG);
	EXPECT_EQ(Buffer->SetCurrentLength(100), S_OK);

	IMFSample* Sample = nullptr;
	ASSERT_EQ(MFCreateSample(&Sample), S_OK);
	Sample->AddBuffer(Buffer);
	Sample->SetSampleTime(333333);
	LONGLONG Time = 0;
	DWORD Total = 0;
	EXPECT_EQ(Sample->GetSampleTime(&Time), S_OK);
	EXPECT_EQ(Time, 333333);
	Sample->GetTotalLength(&Total);
	EXPECT_EQ(Total, 100u);
	Buffer->Release();
	Sample->Release();
	EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), 0);

	UINT64 PerFrame = 0;
	MFFrameRateToAverageTimePerFrame(30, 1, &PerFrame);
	// One second is 10,000,000 units; divided by 30 that is 333333.33, giving 333333.
	EXPECT_EQ(PerFrame, 333333u);
	MFFrameRateToAverageTimePerFrame(30000, 1001, &PerFrame);
	// 10,000,000 * 1001 / 30000 is 333666.67, so the result is rounded to nearest, not cut off.
	EXPECT_EQ(PerFrame, 333667u);
}

TEST(MediaFoundationCore, StartupFailureCountsNothing)
{
	FMediaFoundationTestHooks::SetStartupFails(true);
	EXPECT_TRUE(FAILED(MFStartup(MF_VERSION)));
	FMediaFoundationTestHooks::SetStartupFails(false);
	// A failed startup adds nothing to the count, so it must not be paired with MFShutdown.
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
}
