// The H.264 settings of a recording, passed by value into every non-preset start call.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "RuntimeEncoderSettings.generated.h"

UENUM(BlueprintType)
enum class ERuntimeEncoderProfile : uint8
{
	Profile_Baseline,
	Profile_Main,
	Profile_High
};

UENUM(BlueprintType)
enum class ERuntimeEncoderRCMode : uint8
{
	// Mean bitrate.
	RC_Bitrate,
	// A quality target.
	RC_Quality
};

USTRUCT(BlueprintType)
struct VARIVUVUVAVODUVEVEDE_API FRuntimeEncoderSettings
{
	GENERATED_BODY()

	// Mean video bitrate, bits per second.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 VideoBitrate = 20000000;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	ERuntimeEncoderProfile Profile = ERuntimeEncoderProfile::Profile_High;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	ERuntimeEncoderRCMode RCMode = ERuntimeEncoderRCMode::RC_Quality;

	// 0..100, used in RC_Quality mode.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 TargetQuality = 80;

	// 0..100: the Windows encoder's trade-off between quality and speed.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 WIN_QualityVsSpeed = 80;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	bool WIN_bUseLowLatencyEncoding = false;

	// Largest distance between key frames, in frames.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 KEYFRAME_INTERVAL = 10;
};
