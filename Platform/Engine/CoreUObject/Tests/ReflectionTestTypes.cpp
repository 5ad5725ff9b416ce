/*
 * Sums the scaled values, then reports the sum through Total, the text and the Count of the
 * returned copy.
 */
#include "ReflectionTestTypes.h"

FTestSettings UReflectionTestObject::Combine(FTestSettings Settings, const TArray<int32>& Values, FString& OutText, int32 Scale)
{
	int32 Sum = 0;
	for (int32 V : Values) Sum += V * Scale;
	Total = Sum;
	OutText = FString::Printf(TEXT("%s:%d"), *Settings.Label, Sum);
	Settings.Count += Sum;
	return Settings;
}
