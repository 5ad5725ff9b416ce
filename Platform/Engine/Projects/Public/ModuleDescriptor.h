#pragma once

#include "CoreMinimal.h"

// The names of the modules a descriptor (.uproject or .uplugin text) lists in its "Modules" array.
PROJECTS_API TArray<FString> ReadDescriptorModuleNames(const FString& DescriptorJson);
