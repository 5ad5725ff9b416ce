/*
 * Tests the webcam library against virtual Media Foundation devices: listing them with their
 * formats, and setting a format on one of them. Each test declares its devices, calls the library
 * directly or by reflection and reads the results or the recorded changes of type. Devices,
 * failure switches and counters sit behind static hooks and outlast a single call, so the fixture
 * resets them and checks at the end that everything taken was released. Failures are injected at
 * several stages, to show which of them end a call and which only pass over a device or a type.
 */
#include "LibraryFunctionChecks.h"
#include "MFSinkWriterTestHooks.h"
#include "WMFHelper.h"
#include "UObject/ReflectedCall.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <MFCaptureDevices.h>
#include <mfapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

#include <gtest/gtest.h>

namespace
{
// The rate is given as a fraction because Media Foundation stores it as one: 30000 / 1001 is about
// 29.97. NV12 serves where the pixel format does not matter.
FMFVirtualVideoType VideoType(UINT32 Width, UINT32 Height, UINT32 Numerator, UINT32 Denominator, GUID Subtype = MFVideoFormat_NV12)
{
	FMFVirtualVideoType Type;
	Type.Subtype = Subtype;
	Type.Width = Width;
	Type.Height = Height;
	Type.FrameRateNumerator = Numerator;
	Type.FrameRateDenominator = Denominator;
	return Type;
}

// The failure and attribute flags keep their defaults; a test changes them on the returned device
// before adding it.
FMFVirtualCaptureDevice Device(const TCHAR* Name, const TCHAR* Link, TArray<FMFVirtualVideoType> Types)
{
	FMFVirtualCaptureDevice Result;
	Result.FriendlyName = Name;
	Result.SymbolicLink = Link;
	Result.NativeTypes = MoveTemp(Types);
	return Result;
}

// Only the devices a test declares; after each test every Media Foundation start-up has its shut-down and no
// COM object, source or task-memory block is left behind.
class WebcamDevices : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FMFCaptureDevices::Reset();
		// A real camera on the machine would otherwise enter the lists and upset the expected
		// counts and indices.
		FMFCaptureDevices::SetSystemDevicesEnabled(false);
		// Taken as a baseline, since objects from outside the test may already be alive; TearDown
		// expects the same numbers again.
		LiveObjects = FMediaFoundationTestHooks::GetLiveObjects();
		TaskMemBlocks = GetCoTaskMemBlocksInUse();
	}
	void TearDown() override
	{
		// The counters are read before the hooks are reset, so that the reset cannot hide
		// something left behind.
		EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
		EXPECT_EQ(FMediaFoundationTestHooks::GetLiveObjects(), LiveObjects);
		EXPECT_EQ(GetCoTaskMemBlocksInUse(), TaskMemBlocks);
		EXPECT_EQ(FMFCaptureDevices::GetNumActiveSources(), 0);
		// A test that stopped at a failed ASSERT may have left this switch on, which would spoil
		// the next one.
		FMediaFoundationTestHooks::SetStartupFails(false);
		FMFCaptureDevices::Reset();
	}
	int32 LiveObjects = 0;
	int32 TaskMemBlocks = 0;
};

void ExpectFormat(const FSimpleVideoFormat& Format, int32 Width, int32 Height, float FrameRate)
{
	EXPECT_EQ(Format.Width, Width);
	EXPECT_EQ(Format.Height, Height);
	// Exact equality works because the expected rate is computed by the same float division.
	EXPECT_EQ(Format.FrameRate, FrameRate);
}
} // namespace

TEST_F(WebcamDevices, NoDeviceGivesAnEmptyListAndLeavesMediaFoundationShutDown)
{
	EXPECT_EQ(UWMFHelper::GetAllVideoInputDevices().Num(), 0);
	EXPECT_FALSE(UWMFHelper::SetDeviceFormat(TEXT("cam"), 640, 480, 30.0f));
}

TEST_F(WebcamDevices, ListsEveryDeviceWithTheFormatsThatHaveSizeAndRate)
{
	// The numbers are filled in but the flag marks the attribute as absent, so 800 x 600 must not
	// turn up in the list.
	FMFVirtualVideoType NoSize = VideoType(800, 600, 30, 1);
	NoSize.bHasFrameSize = false;
	FMFVirtualVideoType NoRate = VideoType(800, 600, 30, 1);
	NoRate.bHasFrameRate = false;
	FMFVirtualCaptureDevice Camera = Device(TEXT("Front Camera"), TEXT("\\\\?\\usb#vid_1&pid_2#front"),
		{VideoType(1280, 720, 30, 1, MFVideoFormat_NV12), VideoType(1280, 720, 30, 1, MFVideoFormat_MJPG), NoSize,
			VideoType(1920, 1080, 30000, 1001), NoRate, VideoType(640, 480, 30, 0)});
	FMFVirtualCaptureDevice Busy = Device(TEXT("Busy Camera"), TEXT("busy-link"), {VideoType(640, 480, 30, 1)});
	// This device fails when it is activated, the next one only when a reader is made for it. Both
	// must end up listed without formats.
	Busy.bActivationFails = true;
	FMFVirtualCaptureDevice NoReader = Device(TEXT("Odd Camera"), TEXT("odd-link"), {VideoType(640, 480, 30, 1)});
	NoReader.bSourceReaderFails = true;
	FMFVirtualCaptureDevice Anonymous = Device(TEXT(""), TEXT(""), {VideoType(320, 240, 15, 1)});
	Anonymous.bHasFriendlyName = false;
	Anonymous.bHasSymbolicLink = false;
	// The order of adding is the order of listing, on which the indices below rely.
	for (const FMFVirtualCaptureDevice& Each : {Camera, Busy, NoReader, Anonymous}) FMFCaptureDevices::AddVirtualDevice(Each);

	const TArray<FSimpleVideoDevice> Devices = UWMFHelper::GetAllVideoInputDevices();
	ASSERT_EQ(Devices.Num(), 4);

	EXPECT_EQ(Devices[0].Name, FString(TEXT("Front Camera")));
	EXPECT_TRUE(Devices[0].URL.Equals(TEXT("\\\\?\\usb#vid_1&pid_2#front"), ESearchCase::CaseSensitive));
	// Of six types, the two that lack an attribute are dropped. The one with a zero denominator
	// stays.
	ASSERT_EQ(Devices[0].Formats.Num(), 4);
	// The same size and rate in two pixel formats is listed twice.
	ExpectFormat(Devices[0].Formats[0], 1280, 720, 30.0f);
	ExpectFormat(Devices[0].Formats[1], 1280, 720, 30.0f);
	// The rate is kept as a fraction's value and not rounded to 30.
	ExpectFormat(Devices[0].Formats[2], 1920, 1080, 30000.0f / 1001.0f);
	EXPECT_NEAR(Devices[0].Formats[2].FrameRate, 29.97003f, 1e-5f);
	// 30 / 0 is not divided; the rate is reported as 0.
	ExpectFormat(Devices[0].Formats[3], 640, 480, 0.0f);

	// A device that cannot be opened is still listed, with what it told before.
	EXPECT_EQ(Devices[1].Name, FString(TEXT("Busy Camera")));
	EXPECT_EQ(Devices[1].URL, FString(TEXT("busy-link")));
	EXPECT_EQ(Devices[1].Formats.Num(), 0);
	EXPECT_EQ(Devices[2].URL, FString(TEXT("odd-link")));
	EXPECT_EQ(Devices[2].Formats.Num(), 0);
	EXPECT_TRUE(Devices[3].Name.IsEmpty());
	EXPECT_TRUE(Devices[3].URL.IsEmpty());
	ASSERT_EQ(Devices[3].Formats.Num(), 1);
	ExpectFormat(Devices[3].Formats[0], 320, 240, 15.0f);
}

TEST_F(WebcamDevices, StartUpOrEnumerationFailureGivesNothing)
{
	// With a device present, an empty list can only come from the injected failure.
	FMFCaptureDevices::AddVirtualDevice(Device(TEXT("Cam"), TEXT("cam"), {VideoType(640, 480, 30, 1)}));

	FMediaFoundationTestHooks::SetStartupFails(true);
	EXPECT_EQ(UWMFHelper::GetAllVideoInputDevices().Num(), 0);
	EXPECT_FALSE(UWMFHelper::SetDeviceFormat(TEXT("cam"), 640, 480, 30.0f));
	// A start-up that failed must not be answered with a shut-down, which would bring the balance
	// to -1.
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	FMediaFoundationTestHooks::SetStartupFails(false);

	FMFCaptureDevices::SetEnumerationFails(true);
	EXPECT_EQ(UWMFHelper::GetAllVideoInputDevices().Num(), 0);
	EXPECT_FALSE(UWMFHelper::SetDeviceFormat(TEXT("cam"), 640, 480, 30.0f));
	// Here the start-up succeeded, so the early way out still has to shut down.
	EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
	FMFCaptureDevices::SetEnumerationFails(false);

	// The control: with both failures off, the same device is listed.
	EXPECT_EQ(UWMFHelper::GetAllVideoInputDevices().Num(), 1);
}

TEST_F(WebcamDevices, SetDeviceFormatMatchesSizeExactlyAndRateWithinATenth)
{
	// Has neither attribute. The listing would drop such a type, but matching counts it as all
	// zeros, as the last case shows.
	FMFVirtualVideoType Bare = VideoType(0, 0, 0, 1);
	Bare.bHasFrameSize = false;
	Bare.bHasFrameRate = false;
	FMFCaptureDevices::AddVirtualDevice(Device(TEXT("Cam"), TEXT("\\\\?\\USB#Cam"), {VideoType(1920, 1080, 30000, 1001), VideoType(640, 480, 25, 0), Bare}));

	struct FCase
	{
		const TCHAR* Link;
		int32 Width;
		int32 Height;
		float Rate;
		bool bExpected;
	};
	// The device offers 30000 / 1001 = 29.97003. A wish for 30.0 is 0.03 away and matches; 29.5 is
	// 0.47 away and does not. Sizes get no such leeway: height 1081 fails against 1080.
	const FCase Cases[] = {
		{TEXT("\\\\?\\USB#Cam"), 1920, 1080, 29.97f, true},
		{TEXT("\\\\?\\USB#Cam"), 1920, 1080, 30.0f, true},
		{TEXT("\\\\?\\USB#Cam"), 1920, 1080, 29.5f, false},
		{TEXT("\\\\?\\USB#Cam"), 1920, 1081, 29.97f, false},
		// A link in other letter case names the same device; another link names none.
		{TEXT("\\\\?\\usb#cAM"), 1920, 1080, 30.0f, true},
		{TEXT("\\\\?\\USB#Cam2"), 1920, 1080, 30.0f, false},
		{TEXT(""), 1920, 1080, 30.0f, false},
		// A zero denominator is rate 0; a type without size or rate counts as 0 x 0 at rate 0.
		{TEXT("\\\\?\\USB#Cam"), 640, 480, 0.0f, true},
		{TEXT("\\\\?\\USB#Cam"), 640, 480, 25.0f, false},
		{TEXT("\\\\?\\USB#Cam"), 0, 0, 0.0f, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString::Printf(TEXT("%s %dx%d@%f"), Case.Link, Case.Width, Case.Height, double(Case.Rate)).ToUtf8());
		EXPECT_EQ(UWMFHelper::SetDeviceFormat(Case.Link, Case.Width, Case.Height, Case.Rate), Case.bExpected);
		// Checked after each case, hit or miss, so that the trace names the case that left
		// something open.
		EXPECT_EQ(FMediaFoundationTestHooks::GetStartupBalance(), 0);
		EXPECT_EQ(FMFCaptureDevices::GetNumActiveSources(), 0);
	}
}

TEST_F(WebcamDevices, SetsTheFirstMatchingTypeThatTheDeviceAccepts)
{
	// Fits the wanted size and rate, but the device rejects it when it is set.
	FMFVirtualVideoType Refused = VideoType(1280, 720, 30, 1, MFVideoFormat_YUY2);
	Refused.bRefusedAsCurrent = true;
	// A device without a link is passed over; the camera after it is found.
	FMFVirtualCaptureDevice Unnamed = Device(TEXT("x"), TEXT(""), {VideoType(1280, 720, 30, 1)});
	Unnamed.bHasSymbolicLink = false;
	FMFCaptureDevices::AddVirtualDevice(Unnamed);
	// For 1280 x 720, index 0 has the wrong size, 1 is refused and 2 is accepted; 3 would fit as
	// well but must not be tried.
	FMFCaptureDevices::AddVirtualDevice(Device(TEXT("Cam"), TEXT("cam"),
		{VideoType(640, 480, 30, 1), Refused, VideoType(1280, 720, 30, 1, MFVideoFormat_MJPG), VideoType(1280, 720, 30, 1, MFVideoFormat_NV12)}));
	// Has the same link, but comes after a device that already accepted, so it must stay
	// untouched.
	FMFCaptureDevices::AddVirtualDevice(Device(TEXT("Later"), TEXT("cam"), {VideoType(1280, 720, 30, 1)}));

	EXPECT_TRUE(UWMFHelper::SetDeviceFormat(TEXT("cam"), 1280, 720, 30.0f));
	const TArray<FMFCurrentTypeChange> Changes = FMFCaptureDevices::GetCurrentTypeChanges();
	// Two attempts in all: the refused type and the accepted one. A type that does not match is
	// never set on trial.
	ASSERT_EQ(Changes.Num(), 2);
	EXPECT_EQ(Changes[0].NativeTypeIndex, 1);
	EXPECT_TRUE(FAILED(Changes[0].Result));
	EXPECT_EQ(Changes[1].NativeTypeIndex, 2);
	EXPECT_EQ(Changes[1].Result, S_OK);
}

TEST_F(WebcamDevices, DevicesWithTheSameLinkAreTriedUntilOneAccepts)
{
	FMFVirtualCaptureDevice Busy = Device(TEXT("Cam"), TEXT("cam"), {VideoType(640, 480, 30, 1)});
	// The link matches but the device cannot be opened; the search must go on instead of giving up
	// here.
	Busy.bActivationFails = true;
	FMFCaptureDevices::AddVirtualDevice(Busy);
	FMFCaptureDevices::AddVirtualDevice(Device(TEXT("Cam"), TEXT("CAM"), {VideoType(640, 480, 30, 1)}));
	EXPECT_TRUE(UWMFHelper::SetDeviceFormat(TEXT("cam"), 640, 480, 30.0f));
	// The busy device never got as far as setting a type, so the one change belongs to the second
	// device.
	EXPECT_EQ(FMFCaptureDevices::GetCurrentTypeChanges().Num(), 1);
}

TEST_F(WebcamDevices, HelloNeedsNeitherDevicesNorMediaFoundation)
{
	// With start-up failing, a greeting that touched Media Foundation could not succeed.
	FMediaFoundationTestHooks::SetStartupFails(true);
	EXPECT_TRUE(UWMFHelper::HelloWMF().Equals(TEXT("WMF Helper with formats is ready!"), ESearchCase::CaseSensitive));
	FMediaFoundationTestHooks::SetStartupFails(false);
	FMFCaptureDevices::AddVirtualDevice(Device(TEXT("Cam"), TEXT("cam"), {}));
	EXPECT_EQ(UWMFHelper::HelloWMF(), FString(TEXT("WMF Helper with formats is ready!")));
}

TEST_F(WebcamDevices, ReachedThroughReflectionByName)
{
	// Functions are looked up by name, so these rows may stand in any order; the parameters within
	// a row must follow the declaration.
	ExpectLibraryFunctions(UWMFHelper::StaticClass(), TEXT("WMFHelper"),
		{{TEXT("GetAllVideoInputDevices"), {}, TEXT("TArray<FSimpleVideoDevice>")},
			{TEXT("HelloWMF"), {}, TEXT("FString")},
			{TEXT("SetDeviceFormat"), {{TEXT("DeviceURL"), TEXT("FString")}, {TEXT("DesiredWidth"), TEXT("int32")},
				{TEXT("DesiredHeight"), TEXT("int32")}, {TEXT("DesiredFrameRate"), TEXT("float")}}, TEXT("bool")}});

	FMFCaptureDevices::AddVirtualDevice(Device(TEXT("Cam"), TEXT("cam-link"), {VideoType(1280, 720, 60, 1)}));

	FReflectedCall List(UWMFHelper::StaticClass(), TEXT("GetAllVideoInputDevices"));
	ASSERT_TRUE(List.Invoke()) << List.GetError().ToUtf8();
	const TArray<FSimpleVideoDevice> Devices = List.Get<TArray<FSimpleVideoDevice>>(TEXT("ReturnValue"));
	ASSERT_EQ(Devices.Num(), 1);
	EXPECT_EQ(Devices[0].URL, FString(TEXT("cam-link")));
	// The text form names the members in declaration order, so reordering or renaming them changes
	// what is compared here.
	EXPECT_EQ(List.GetAsText(TEXT("ReturnValue")), FString(TEXT("((Name=\"Cam\",URL=\"cam-link\",Formats=((Width=1280,Height=720,FrameRate=60.0))))")));

	FReflectedCall Set(UWMFHelper::StaticClass(), TEXT("SetDeviceFormat"));
	// Set returns the call itself, which allows the chain. The link is in other letter case on
	// purpose: matching ignores it by this path too.
	Set.Set(TEXT("DeviceURL"), FString(TEXT("CAM-LINK"))).Set(TEXT("DesiredWidth"), 1280).Set(TEXT("DesiredHeight"), 720).Set(TEXT("DesiredFrameRate"), 60.0f);
	ASSERT_TRUE(Set.Invoke()) << Set.GetError().ToUtf8();
	EXPECT_TRUE(Set.Get<bool>(TEXT("ReturnValue")));

	FReflectedCall Hello(UWMFHelper::StaticClass(), TEXT("HelloWMF"));
	ASSERT_TRUE(Hello.Invoke());
	EXPECT_EQ(Hello.Get<FString>(TEXT("ReturnValue")), FString(TEXT("WMF Helper with formats is ready!")));
}

TEST(WebcamTypes, StructuresAreReflectedBlueprintTypesWithReadOnlyMembers)
{
	struct FRow
	{
		UScriptStruct* Struct;
		const TCHAR* Name;
		std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Members;
	};
	// Members are compared by index and so must be listed in declaration order.
	const FRow Rows[] = {
		{FSimpleVideoFormat::StaticStruct(), TEXT("SimpleVideoFormat"), {{TEXT("Width"), TEXT("int32")}, {TEXT("Height"), TEXT("int32")}, {TEXT("FrameRate"), TEXT("float")}}},
		{FSimpleVideoDevice::StaticStruct(), TEXT("SimpleVideoDevice"), {{TEXT("Name"), TEXT("FString")}, {TEXT("URL"), TEXT("FString")}, {TEXT("Formats"), TEXT("TArray<FSimpleVideoFormat>")}}},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(FString(Row.Name).ToUtf8());
		EXPECT_EQ(Row.Struct->GetName(), FString(Row.Name));
		EXPECT_EQ(Row.Struct->GetOutermost()->GetName(), FString(TEXT("/Script/Zorvacast5_6C")));
		EXPECT_TRUE(Row.Struct->StructFlags & STRUCT_BlueprintType);
		const TArray<FProperty*>& Members = Row.Struct->GetOwnProperties();
		ASSERT_EQ(Members.Num(), int32(Row.Members.size()));
		int32 Index = 0;
		for (const auto& [Name, Type] : Row.Members)
		{
			EXPECT_EQ(Members[Index]->GetName(), FString(Name));
			EXPECT_EQ(Members[Index]->GetCPPType(), FString(Type));
			// Blueprints can read the members but not write them.
			EXPECT_TRUE(Members[Index]->HasAllPropertyFlags(CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_NativeAccessSpecifierPublic));
			++Index;
		}
	}
	// Declared without an initialiser, so the zeros must come from the structure's own defaults.
	const FSimpleVideoFormat Format;
	EXPECT_EQ(Format.Width, 0);
	EXPECT_EQ(Format.Height, 0);
	EXPECT_EQ(Format.FrameRate, 0.0f);
	const FSimpleVideoDevice Device;
	EXPECT_TRUE(Device.Name.IsEmpty() && Device.URL.IsEmpty() && Device.Formats.Num() == 0);
}
