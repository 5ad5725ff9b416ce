// Whether MFStartup has been called more often than MFShutdown: the stand-in's objects that need Media
// Foundation started refuse to be made otherwise.
#pragma once

#include "CoreTypes.h"

int32 MediaFoundationStartupBalance();
