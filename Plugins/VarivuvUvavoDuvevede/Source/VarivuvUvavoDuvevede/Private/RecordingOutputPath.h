// Where recordings are written: file names made into absolute paths ending in ".mp4", their folders prepared,
// and the automatic names.
#pragma once

#include "CoreMinimal.h"

// Name with Ending added unless it already ends in ".mp4" (in any case).
FString WithRecordingEnding(const FString& Name, const TCHAR* Ending);

// Path (a file name) with its ending as above, made absolute, and its folder prepared: a missing folder is made
// with its parents, an existing one must not be read-only. False when the folder cannot be used; Path is
// absolute either way.
bool PrepareOutputPath(FString& Path, const TCHAR* Ending);

// The project's Saved folder joined with the local date and time ("2026.12.18-03.07.15"). When a recording of
// that name exists already (two started within one second), "_2", "_3", ... follows the time, so that no
// automatic name overwrites a recording.
FString MakeAutomaticOutputName();
