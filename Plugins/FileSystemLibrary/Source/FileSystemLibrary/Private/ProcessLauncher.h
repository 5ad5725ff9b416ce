// The process start shared by CreateProcess and the completion node.
#pragma once

#include "CoreMinimal.h"

namespace FileSystemLibrary
{
// The started process's id, or -1. The engine's handle is let go at once; the id is all that is kept.
int32 StartProcess(const FString& PathToExecutable, const FString& Arguments, bool bLaunchDetached, bool bLaunchedHidden,
	bool bLaunchReallyHidden, int32 PriorityModifier, bool bUseWorkingDirectory, const FString& WorkingDirectory);
}
