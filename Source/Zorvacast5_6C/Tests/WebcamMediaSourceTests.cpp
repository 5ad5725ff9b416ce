#include "WMFHelper.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
struct FUrlCase
{
	const TCHAR* DeviceURL;
	int32 Width;
	int32 Height;
	float FrameRate;
	// Full URL the row must give; empty when the device link is empty, whatever the size and rate.
	const TCHAR* Expected;
};

// Sets the four properties by name, as content does, and reads the URL back.
FString UrlThroughProperties(UZorvacastWebcamMediaSource* Source, const FUrlCase& Case)
{
	// The template argument at each lookup must match the property's C++ type, because the value
	// is written through a raw typed pointer into the object.
	UClass* Class = Source->GetClass();
	*Class->FindPropertyByName(TEXT("DeviceURL"))->ContainerPtrToValuePtr<FString>(Source) = Case.DeviceURL;
	*Class->FindPropertyByName(TEXT("DesiredWidth"))->ContainerPtrToValuePtr<int32>(Source) = Case.Width;
	*Class->FindPropertyByName(TEXT("DesiredHeight"))->ContainerPtrToValuePtr<int32>(Source) = Case.Height;
	*Class->FindPropertyByName(TEXT("DesiredFrameRate"))->ContainerPtrToValuePtr<float>(Source) = Case.FrameRate;
	return Source->GetUrl();
}
} // namespace

TEST(WebcamMediaSource, BuildsTheCaptureUrlFromItsProperties)
{
	const FUrlCase Cases[] = {
		{TEXT("CAM"), 1280, 720, 30.0f, TEXT("vidcap://CAM?width=1280&height=720&fps=30.00")},
		{TEXT("CAM"), 1280, 720, 0.0f, TEXT("vidcap://CAM?width=1280&height=720")},
		{TEXT("CAM"), 0, 0, 29.97f, TEXT("vidcap://CAM?fps=29.97")},
		{TEXT("CAM"), 1280, 0, 0.0f, TEXT("vidcap://CAM")},
		{TEXT("CAM"), 0, 0, 0.0f, TEXT("vidcap://CAM")},
		// A size with one side missing or negative is no size; the rate still comes first after "?".
		{TEXT("CAM"), 1280, -720, 60.0f, TEXT("vidcap://CAM?fps=60.00")},
		{TEXT("CAM"), -1, 720, -5.0f, TEXT("vidcap://CAM")},
		// The link is copied as it is, also when it holds the option characters itself.
		{TEXT("\\\\?\\usb#vid_046d&pid_0825#a&b"), 640, 480, 15.0f, TEXT("vidcap://\\\\?\\usb#vid_046d&pid_0825#a&b?width=640&height=480&fps=15.00")},
		{TEXT(""), 1280, 720, 30.0f, TEXT("")},
	};
	// One object serves all rows, so every row has to set all four values or it would inherit
	// those of the row before.
	UZorvacastWebcamMediaSource* Source = NewObject<UZorvacastWebcamMediaSource>();
	for (const FUrlCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Expected).ToUtf8());
		// FString's == ignores case, so the exact spelling needs an explicit case-sensitive
		// compare.
		EXPECT_TRUE(UrlThroughProperties(Source, Case).Equals(Case.Expected, ESearchCase::CaseSensitive)) << Source->GetUrl().ToUtf8();
		// Validity follows the link alone: the row with -1 and -5.0 is still valid, while the last
		// row fails despite a good size and rate.
		EXPECT_EQ(Source->Validate(), FString(Case.DeviceURL).Len() > 0);
	}
	CollectGarbage();
}

TEST(WebcamMediaSource, NewSourceIsEmptyAndInvalid)
{
	const UZorvacastWebcamMediaSource* Source = NewObject<UZorvacastWebcamMediaSource>();
	EXPECT_TRUE(Source->DeviceURL.IsEmpty());
	EXPECT_EQ(Source->DesiredWidth, 0);
	EXPECT_EQ(Source->DesiredHeight, 0);
	EXPECT_EQ(Source->DesiredFrameRate, 0.0f);
	EXPECT_TRUE(Source->GetUrl().IsEmpty());
	EXPECT_FALSE(Source->Validate());
	// The media-options side is the base's: no preferred player, no options.
	EXPECT_TRUE(Source->GetDesiredPlayerName().IsNone());
	EXPECT_FALSE(Source->HasMediaOption(FName(TEXT("width"))));
	// The fallback 7 comes back, so the rate is not offered as a media option.
	EXPECT_EQ(Source->GetMediaOption(FName(TEXT("fps")), int64(7)), int64(7));
	CollectGarbage();
}

TEST(WebcamMediaSource, ReflectedAsAnInlineCreatableMediaSourceWithFourProperties)
{
	UClass* Class = UZorvacastWebcamMediaSource::StaticClass();
	EXPECT_EQ(Class->GetName(), FString(TEXT("ZorvacastWebcamMediaSource")));
	EXPECT_EQ(Class->GetOutermost()->GetName(), FString(TEXT("/Script/Zorvacast5_6C")));
	EXPECT_EQ(Class->GetSuperClass(), UMediaSource::StaticClass());
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_EditInlineNew));
	EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_EQ(Class->GetOwnFunctions().Num(), 0);

	const std::pair<const TCHAR*, const TCHAR*> Expected[] = {
		{TEXT("DeviceURL"), TEXT("FString")}, {TEXT("DesiredWidth"), TEXT("int32")},
		{TEXT("DesiredHeight"), TEXT("int32")}, {TEXT("DesiredFrameRate"), TEXT("float")}};
	const TArray<FProperty*>& Properties = Class->GetOwnProperties();
	// Fatal on mismatch, since the loop and the imports below index up to 3.
	ASSERT_EQ(Properties.Num(), 4);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Properties[Index]->GetName(), FString(Expected[Index].first));
		EXPECT_EQ(Properties[Index]->GetCPPType(), FString(Expected[Index].second));
		EXPECT_TRUE(Properties[Index]->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible | CPF_NativeAccessSpecifierPublic));
		EXPECT_FALSE(Properties[Index]->HasAnyPropertyFlags(CPF_BlueprintReadOnly | CPF_EditConst));
	}

	// Set from text, as an asset's saved values come back.
	UZorvacastWebcamMediaSource* Source = NewObject<UZorvacastWebcamMediaSource>();
	ASSERT_TRUE(Properties[0]->ImportText(TEXT("\"usb-cam\""), Properties[0]->ContainerPtrToValuePtr(Source)));
	ASSERT_TRUE(Properties[3]->ImportText(TEXT("25"), Properties[3]->ContainerPtrToValuePtr(Source)));
	// Width and height were never imported and stay 0, so only the rate follows "?", and the text
	// 25 prints as 25.00.
	EXPECT_EQ(Source->GetUrl(), FString(TEXT("vidcap://usb-cam?fps=25.00")));
	EXPECT_TRUE(Source->Validate());
	CollectGarbage();
}
