// Failures that tests inject into the stand-in through its test hooks (MFSinkWriterTestHooks.h).
#pragma once

#include "WindowsTypes.h"

// True when an injected failure applies to this sample of a stream of that major type; counts the accepted ones.
bool SinkWriterInjectsFailure(REFGUID MajorType);
// MFTEnumEx fails while set.
bool TransformEnumInjectsFailure();
// MFStartup fails while set.
bool StartupInjectsFailure();
