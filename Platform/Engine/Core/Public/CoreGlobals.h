#pragma once

#include "CoreTypes.h"

// Set when the engine has been asked to exit; the loop ends at the end of the frame.
CORE_API bool IsEngineExitRequested();
CORE_API void RequestEngineExit(const TCHAR* ReasonString = nullptr);
// Test seam: lets a booted engine run again after an exit request.
CORE_API void ResetEngineExitRequest();
CORE_API extern bool GIsRunning;

// Frames the engine loop has completed.
CORE_API extern uint64 GFrameCounter;

// Distance of the near clipping plane of perspective views, in world units (centimetres).
CORE_API extern float GNearClippingPlane;
// Whether the engine shows on-screen debug messages; the recorder's camera captures switch it off.
CORE_API extern bool GAreScreenMessagesEnabled;
