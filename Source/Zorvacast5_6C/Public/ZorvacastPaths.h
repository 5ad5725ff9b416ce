// The product's folders under the user's profile: projects under Documents, recordings under Videos.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZorvacastPaths.generated.h"

UCLASS()
class ZORVACAST5_6C_API UZorvacastPaths : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	// "<profile>/Documents/Zorvacast" with "/" separators; neither made nor checked.
	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Paths")
	static FString GetProjectBaseDirectory();

	// "<profile>/Videos/Zorvacast" with "/" separators; neither made nor checked.
	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Paths")
	static FString GetRecordingBaseDirectory();
};
