// The engine's folders, for diagnosis.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZorvacastDebugLibrary.generated.h"

// Each folder as an absolute path with "/" separators.
UCLASS()
class ZORVACAST5_6C_API UZorvacastDebugLibrary : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Debug")
	static FString GetEngineUserDir();

	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Debug")
	static FString GetGameUserDir();

	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Debug")
	static FString GetProjectDir();

	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Debug")
	static FString GetProjectSavedDir();
};
