// Receives the recorder's events and latent resumes the way content's graphs do, through reflection.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "RecorderTestProbe.generated.h"

UCLASS()
class URecorderTestProbe : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION()
	void HandleStarted()
	{
		++Started;
		if (OnStarted) OnStarted();
	}

	UFUNCTION()
	void HandleFinished()
	{
		++Finished;
		if (OnFinished) OnFinished();
	}

	UFUNCTION()
	void ResumeLatent(int32 Linkage) { Resumed.Add(Linkage); }

	int32 Started = 0;
	int32 Finished = 0;
	TArray<int32> Resumed;
	TFunction<void()> OnStarted;
	TFunction<void()> OnFinished;
};
