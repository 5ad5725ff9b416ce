// GRHIAdapterName: the description of the display adapter the renderer uses. The stand-in fills it at start-up
// from the machine's first display adapter ("NVIDIA", "AMD" or "Intel" after its PCI vendor), or leaves it empty
// on a machine without one. Tests set it to pose as another adapter.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

CORE_API extern FString GRHIAdapterName;
