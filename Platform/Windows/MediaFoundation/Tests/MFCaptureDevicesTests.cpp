/*
 * Exercises camera enumeration, activation and the source reader against virtual devices, so the
 * results do not depend on attached hardware except in the last test. The fixture registers one
 * camera, starts Media Foundation and prepares an attribute store that asks for video sources.
 * Tests pass that store to the enumeration, activate the device they get and open a reader on its
 * source. Teardown then checks that no source, object or task memory block is left, so a test that
 * forgets a release fails there.
 */
#include "MFCaptureDevices.h"
#include "MFSinkWriterTestHooks.h"
#include "mfidl.h"
#include "mfreadwrite.h"

#include <gtest/gtest.h>

namespace
{
// The device list is static state shared by the whole process, which is why it is reset both
// before and after a test.
class CaptureDevices : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FMFCaptureDevices::Reset();
		// Without this, cameras of the machine would join the list and the expected count of one
		// would not hold.
		FMFCaptureDevices::SetSystemDevicesEnabled(false);
		FMFVirtualCaptureDevice Camera;
		Camera.FriendlyName = TEXT("Desk Camera");
		Camera.SymbolicLink = TEXT("desk-link");
		FMFVirtualVideoType Type;
		Type.Width = 1280;
		Type.Height = 720;
		// Two native types make indexes 0 and 1 valid and 2 the first one past the end.
		Camera.NativeTypes = {Type, FMFVirtualVideoType()};
		FMFCaptureDevices::AddVirtualDevice(Camera);
		ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
		ASSERT_EQ(MFCreateAttributes(&Attributes, 1), S_OK);
		Attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
	}
	void TearDown() override
	{
		Attributes->Release();
		MFShutdown();
		// These counts come after the fixture's own release and shutdown, so anything still
		// counted was left behind by the test body.
		EXPECT_EQ(FMFCaptureDevices::GetNumActiveSources(), 0);
		EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), 0);
		EXPECT_EQ(GetCoTaskMemBlocksInUse(), 0);
		FMFCaptureDevices::Reset();
	}

	// The single declared device, activated.
	IMFMediaSource* Activate(IMFActivate*& Device)
	{
		IMFActivate** Devices = nullptr;
		UINT32 Count = 0;
		EXPECT_EQ(MFEnumDeviceSources(Attributes, &Devices, &Count), S_OK);
		EXPECT_EQ(Count, 1u);
		// The array's reference to the device passes to the caller, so just the array is freed
		// here. The caller must release both the device and the returned source.
		Device = Devices[0];
		CoTaskMemFree(Devices);
		IMFMediaSource* Source = nullptr;
		EXPECT_EQ(Device->ActivateObject(IID_PPV_ARGS(&Source)), S_OK);
		return Source;
	}

	IMFAttributes* Attributes = nullptr;
};
} // namespace

TEST_F(CaptureDevices, EnumerationNeedsStartUpAndAVideoSourceType)
{
	IMFActivate** Devices = nullptr;
	// Starts at a nonzero value so that the 0 expected below proves the call wrote it.
	UINT32 Count = 7;
	IMFAttributes* Audio = nullptr;
	ASSERT_EQ(MFCreateAttributes(&Audio, 1), S_OK);
	Audio->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID);
	// Asking for audio devices is a valid request with an empty result, not an error.
	ASSERT_EQ(MFEnumDeviceSources(Audio, &Devices, &Count), S_OK);
	EXPECT_EQ(Count, 0u);
	CoTaskMemFree(Devices);
	// A store that names no source type is refused, unlike one that names a type without devices.
	Audio->DeleteAllItems();
	EXPECT_EQ(MFEnumDeviceSources(Audio, &Devices, &Count), E_INVALIDARG);
	Audio->Release();

	// Undoes the fixture's startup for one check; the MFStartup after it restores the balance that
	// TearDown's MFShutdown relies on.
	MFShutdown();
	EXPECT_EQ(MFEnumDeviceSources(Attributes, &Devices, &Count), MF_E_NOT_INITIALIZED);
	MFStartup(MF_VERSION);

	ASSERT_EQ(MFEnumDeviceSources(Attributes, &Devices, &Count), S_OK);
	ASSERT_EQ(Count, 1u);
	LPWSTR Name = nullptr;
	UINT32 Length = 0;
	ASSERT_EQ(Devices[0]->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, &Name, &Length), S_OK);
	EXPECT_EQ(std::u16string(Name), u"Desk Camera");
	CoTaskMemFree(Name);
	GUID Type;
	EXPECT_EQ(Devices[0]->GetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, &Type), S_OK);
	EXPECT_EQ(Type, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
	// The devices and the array holding them are owned separately: release the elements first,
	// then free the array.
	Devices[0]->Release();
	CoTaskMemFree(Devices);
}

TEST_F(CaptureDevices, ReaderListsNativeTypesAndShutsItsSourceDownWhenReleased)
{
	IMFActivate* Device = nullptr;
	IMFMediaSource* Source = Activate(Device);
	ASSERT_NE(Source, nullptr);
	EXPECT_EQ(FMFCaptureDevices::GetNumActiveSources(), 1);

	IMFSourceReader* Reader = nullptr;
	ASSERT_EQ(MFCreateSourceReaderFromMediaSource(Source, nullptr, &Reader), S_OK);
	IMFMediaType* Type = nullptr;
	ASSERT_EQ(Reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, &Type), S_OK);
	UINT32 Width = 0, Height = 0;
	EXPECT_EQ(MFGetAttributeSize(Type, MF_MT_FRAME_SIZE, &Width, &Height), S_OK);
	EXPECT_EQ(Width, 1280u);
	EXPECT_EQ(Height, 720u);
	EXPECT_EQ(Reader->SetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, nullptr, Type), S_OK);
	// A type the device does not offer is refused.
	MFSetAttributeSize(Type, MF_MT_FRAME_SIZE, 1281, 720);
	EXPECT_EQ(Reader->SetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, nullptr, Type), MF_E_INVALIDMEDIATYPE);
	Type->Release();
	IMFMediaType* Past = nullptr;
	EXPECT_EQ(Reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 2, &Past), MF_E_NO_MORE_TYPES);
	// The virtual camera has no audio stream, so the stream is rejected before the type index
	// matters.
	EXPECT_EQ(Reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, &Past), MF_E_INVALIDSTREAMNUMBER);

	Reader->Release();
	// The test and the activation object still hold references here, so the count drops because
	// the source was shut down, not because it was destroyed.
	EXPECT_EQ(FMFCaptureDevices::GetNumActiveSources(), 0);
	EXPECT_EQ(MFCreateSourceReaderFromMediaSource(Source, nullptr, &Reader), MF_E_SHUTDOWN);
	Source->Release();
	Device->Release();
}

TEST_F(CaptureDevices, ReaderWithAttributesLeavesTheSourceRunning)
{
	IMFActivate* Device = nullptr;
	IMFMediaSource* Source = Activate(Device);
	IMFSourceReader* Reader = nullptr;
	// Differs from the previous test just in passing an attribute store instead of null.
	ASSERT_EQ(MFCreateSourceReaderFromMediaSource(Source, Attributes, &Reader), S_OK);
	Reader->Release();
	EXPECT_EQ(FMFCaptureDevices::GetNumActiveSources(), 1);
	Source->Release();
	// The activation object holds the source until it is shut down or released.
	EXPECT_EQ(Device->ShutdownObject(), S_OK);
	EXPECT_EQ(FMFCaptureDevices::GetNumActiveSources(), 0);
	Device->Release();
}

// Stays off the fixture because that disables system devices; it therefore does its own startup
// and cleanup.
TEST(CaptureDevicesOfTheMachine, ListedAfterTheVirtualOnesWhenEnabled)
{
	FMFCaptureDevices::Reset();
	FMFVirtualCaptureDevice Camera;
	Camera.SymbolicLink = TEXT("virtual");
	FMFCaptureDevices::AddVirtualDevice(Camera);
	ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
	IMFAttributes* Attributes = nullptr;
	MFCreateAttributes(&Attributes, 1);
	Attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
	IMFActivate** Devices = nullptr;
	UINT32 Count = 0;
	ASSERT_EQ(MFEnumDeviceSources(Attributes, &Devices, &Count), S_OK);
	// The machine may have any number of cameras, so only the virtual one can be counted on.
	ASSERT_GE(Count, 1u);
	for (UINT32 Index = 0; Index < Count; ++Index)
	{
		LPWSTR Link = nullptr;
		UINT32 Length = 0;
		ASSERT_EQ(Devices[Index]->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, &Link, &Length), S_OK);
		// Copied so that Link can be freed below. Searching with rfind from position 0 can match
		// only at the start, which makes it a prefix test: "/dev/video0" passes.
		const std::u16string Text(Link);
		// Video4Linux devices are named by their node.
		EXPECT_TRUE(Index == 0 ? Text == u"virtual" : Text.rfind(u"/dev/video", 0) == 0);
		CoTaskMemFree(Link);
		Devices[Index]->Release();
	}
	CoTaskMemFree(Devices);
	Attributes->Release();
	MFShutdown();
	FMFCaptureDevices::Reset();
}
