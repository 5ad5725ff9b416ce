// The newest recording of a folder.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZorvacastFileUtils.generated.h"

UCLASS()
class ZORVACAST5_6C_API UZorvacastFileUtils : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	// The ".mp4" file of the folder with the latest modification time (the first listed of equal ones), as
	// DirectoryPath joined with its name and "/" separators; empty when there is none.
	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Files")
	static FString GetLatestMP4InDirectory(const FString& DirectoryPath);
};
