// Which actors a camera capture shows, and what it renders.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "RuntimeSelectiveRenderingSettings.generated.h"

class AActor;

UENUM(BlueprintType)
enum class ERenderChannel : uint8
{
	Default,
	SceneDepth,
	ObjectMask,
	WorldNormal,
	BaseColor,
	Metallic,
	Roughness,
	Specular,
	PackedMRSA,
	BoundingBox2D,
	CustomPostProcess
};

USTRUCT(BlueprintType)
struct VARIVUVUVAVODUVEVEDE_API FRuntimeSelectiveRenderingSettings
{
	GENERATED_BODY()

	// The capture's show-only list.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TArray<AActor*> ShowOnlyActors;

	// The capture's hidden list.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TArray<AActor*> HiddenActors;
};
