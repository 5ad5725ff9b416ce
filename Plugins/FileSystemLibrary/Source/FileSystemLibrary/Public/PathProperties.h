// What the platform file reports of one file or folder, in the shape content reads it.
#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "PathProperties.generated.h"

USTRUCT(BlueprintType)
struct FILESYSTEMLIBRARY_API FPathProperties
{
	GENERATED_BODY()

	// Times in UTC.
	UPROPERTY(BlueprintReadOnly)
	FDateTime CreationDate;

	UPROPERTY(BlueprintReadOnly)
	FDateTime AccessDate;

	UPROPERTY(BlueprintReadOnly)
	FDateTime ModificationDate;

	// Content binds to a 32-bit size: the low 32 bits of the real size, read as signed; -1 for a folder.
	UPROPERTY(BlueprintReadOnly)
	int32 FileSizeBytes = 0;

	UPROPERTY(BlueprintReadOnly)
	bool isDirectory = false;

	UPROPERTY(BlueprintReadOnly)
	bool isReadOnly = false;
};
