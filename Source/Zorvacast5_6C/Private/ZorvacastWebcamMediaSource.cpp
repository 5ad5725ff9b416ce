#include "WMFHelper.h"

FString UZorvacastWebcamMediaSource::GetUrl() const
{
	if (DeviceURL.IsEmpty())
	{
		return FString();
	}

	// The link goes in as stored: the player takes everything up to the options as the device's link.
	FString Url = FString(TEXT("vidcap://")) + DeviceURL;

	TArray<FString> Options;
	if (DesiredWidth > 0 && DesiredHeight > 0)
	{
		Options.Add(FString::Printf(TEXT("width=%d"), DesiredWidth));
		Options.Add(FString::Printf(TEXT("height=%d"), DesiredHeight));
	}
	if (DesiredFrameRate > 0.0f)
	{
		Options.Add(FString::Printf(TEXT("fps=%.2f"), DesiredFrameRate));
	}
	if (Options.Num() > 0)
	{
		Url += TEXT("?");
		Url += FString::Join(Options, TEXT("&"));
	}
	return Url;
}

bool UZorvacastWebcamMediaSource::Validate() const
{
	return !DeviceURL.IsEmpty();
}
