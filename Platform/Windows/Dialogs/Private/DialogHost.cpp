/*
 * Answers are queued ahead and dialogs take them in the order they came, leaving a record of what
 * they were shown with. Queue, records and failure flag are global to the process and share one
 * mutex, so they last until Reset and carry over from one test to the next without it. Reads hand
 * out copies, which later calls do not change.
 */
#include "DialogHost.h"

#include <mutex>

namespace
{
std::mutex GHostMutex;
TArray<FScriptedDialogAnswer> GAnswers;
TArray<FScriptedDialogRecord> GRecords;
bool GCreationFails = false;
} // namespace

void FScriptedDialogHost::QueueAnswer(const FScriptedDialogAnswer& Answer)
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	GAnswers.Add(Answer);
}

int32 FScriptedDialogHost::NumPendingAnswers()
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	return GAnswers.Num();
}

TArray<FScriptedDialogRecord> FScriptedDialogHost::GetShownDialogs()
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	return GRecords;
}

void FScriptedDialogHost::SetDialogCreationFails(bool bFails)
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	GCreationFails = bFails;
}

bool FScriptedDialogHost::DoesDialogCreationFail()
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	return GCreationFails;
}

void FScriptedDialogHost::Reset()
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	GAnswers.Empty();
	GRecords.Empty();
	GCreationFails = false;
}

void FScriptedDialogHost::RecordShown(const FScriptedDialogRecord& Record)
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	GRecords.Add(Record);
}

FScriptedDialogAnswer FScriptedDialogHost::TakeAnswer()
{
	std::lock_guard<std::mutex> Lock(GHostMutex);
	// An empty queue counts as a cancel, which also ends the dialogs' loops that ask again after a
	// refused name.
	if (GAnswers.Num() == 0) return FScriptedDialogAnswer::Cancel();
	FScriptedDialogAnswer Answer = GAnswers[0];
	GAnswers.RemoveAt(0);
	return Answer;
}
