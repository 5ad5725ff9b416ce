// The user's webcams: the video capture devices of the machine with the formats each offers, a test of one
// format, and the media source through which the engine's media player opens a webcam.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "MediaSource.h"
#include "WMFHelper.generated.h"

// One native format of a capture device.
USTRUCT(BlueprintType)
struct ZORVACAST5_6C_API FSimpleVideoFormat
{
	GENERATED_BODY()

	// Pixels.
	UPROPERTY(BlueprintReadOnly)
	int32 Width = 0;

	// Pixels.
	UPROPERTY(BlueprintReadOnly)
	int32 Height = 0;

	// Frames per second; 0 when the device reports a zero denominator.
	UPROPERTY(BlueprintReadOnly)
	float FrameRate = 0.0f;
};

// A capture device. URL is its symbolic link: the identity that SetDeviceFormat and the webcam media source take.
USTRUCT(BlueprintType)
struct ZORVACAST5_6C_API FSimpleVideoDevice
{
	GENERATED_BODY()

	// Empty when the device would not tell.
	UPROPERTY(BlueprintReadOnly)
	FString Name;

	// Empty when the device would not tell.
	UPROPERTY(BlueprintReadOnly)
	FString URL;

	// Every native type of the first video stream that has a size and a rate, in the reader's order; the same
	// size and rate appear once per pixel format.
	UPROPERTY(BlueprintReadOnly)
	TArray<FSimpleVideoFormat> Formats;
};

// Each call starts Media Foundation, works and shuts it down again; nothing is kept between calls. Game thread
// only (COM is initialised there by the engine); the device calls block it while the devices are activated.
UCLASS()
class ZORVACAST5_6C_API UWMFHelper : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	// Every video capture device in enumeration order, also those whose name, link or formats could not be read.
	UFUNCTION(BlueprintCallable, Category = "Webcam")
	static TArray<FSimpleVideoDevice> GetAllVideoInputDevices();

	UFUNCTION(BlueprintCallable, Category = "Webcam")
	static FString HelloWMF();

	// Whether the device with this symbolic link (letter case aside) accepts a native format of exactly this size
	// and of a rate within 0.1 of DesiredFrameRate. The format is not kept after the call.
	UFUNCTION(BlueprintCallable, Category = "Webcam")
	static bool SetDeviceFormat(const FString& DeviceURL, int32 DesiredWidth, int32 DesiredHeight, float DesiredFrameRate);
};

// A webcam as a media source: its URL is "vidcap://" with the device's symbolic link and the wanted format as
// options, which the engine's Media Foundation player opens.
UCLASS(BlueprintType)
class ZORVACAST5_6C_API UZorvacastWebcamMediaSource : public UMediaSource
{
	GENERATED_BODY()

public:
	// The device's symbolic link, as FSimpleVideoDevice::URL gives it.
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Webcam")
	FString DeviceURL;

	// Pixels; 0 or less: no preference. Only a width and a height both above 0 are asked for.
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Webcam")
	int32 DesiredWidth = 0;

	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Webcam")
	int32 DesiredHeight = 0;

	// Frames per second; 0 or less: no preference.
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Webcam")
	float DesiredFrameRate = 0.0f;

	FString GetUrl() const override;
	bool Validate() const override;
};
