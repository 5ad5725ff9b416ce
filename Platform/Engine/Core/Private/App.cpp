/*
 * Holds the project name and two clock values for the whole process. The clocks are atomics, so
 * one thread can store them while others read.
 */
#include "Misc/App.h"

#include <atomic>

TCHAR GInternalProjectName[64] = u"UnrealGame";

namespace
{
std::atomic<double> GDeltaTime{1.0 / 30.0};
std::atomic<double> GCurrentTime{0.0};
} // namespace

void FApp::SetProjectName(const TCHAR* InProjectName)
{
	FCString::Strncpy(GInternalProjectName, InProjectName, UE_ARRAY_COUNT(GInternalProjectName));
}

bool FApp::HasProjectName()
{
	// The initial name counts as having none, and so does an empty one.
	return FString(GInternalProjectName) != TEXT("UnrealGame") && GInternalProjectName[0] != 0;
}

double FApp::GetDeltaTime() { return GDeltaTime.load(); }
void FApp::SetDeltaTime(double Seconds) { GDeltaTime.store(Seconds); }
double FApp::GetCurrentTime() { return GCurrentTime.load(); }
void FApp::SetCurrentTime(double Seconds) { GCurrentTime.store(Seconds); }
