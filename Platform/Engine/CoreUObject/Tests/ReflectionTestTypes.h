/*
 * Declares the reflected enum, struct, event and object class that the reflection and garbage
 * collection tests look up by name, call and collect. The defaults and parameter order here are
 * part of what those tests expect, so a change to either must be matched there.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/ScriptDelegates.h"
#include "ReflectionTestTypes.generated.h"

UENUM(BlueprintType)
enum class ETestMode : uint8
{
	First,
	// The gap makes Third 6, so a value differs from its index.
	Second = 5,
	Third
};

USTRUCT(BlueprintType)
struct FTestSettings
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 Count = 3;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	FString Label = TEXT("default");

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	ETestMode Mode = ETestMode::Second;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnTestValue, int32, Value);

UCLASS()
class UReflectionTestObject : public UObject
{
	GENERATED_BODY()

public:
	// Echoes the struct it was given, sums the array, and writes a text of both.
	UFUNCTION(BlueprintCallable)
	FTestSettings Combine(FTestSettings Settings, const TArray<int32>& Values, FString& OutText, int32 Scale = 1);

	UFUNCTION(BlueprintCallable, BlueprintPure)
	int32 GetTotal() const { return Total; }

	UFUNCTION(BlueprintCallable)
	static bool IsPositive(int32 Value) { return Value > 0; }

	UFUNCTION()
	void ReceiveValue(int32 Value) { Total += Value; }

	UFUNCTION()
	void Hold(UReflectionTestObject* Object) { Held = Object; }

	UPROPERTY(BlueprintAssignable)
	FOnTestValue OnValue;

	// UPROPERTY makes the collector follow this raw pointer.
	UPROPERTY()
	UObject* Held = nullptr;

	UPROPERTY()
	TArray<TObjectPtr<UObject>> HeldList;

	// Not a reflected property; reflected calls read it through GetTotal.
	int32 Total = 0;
};
