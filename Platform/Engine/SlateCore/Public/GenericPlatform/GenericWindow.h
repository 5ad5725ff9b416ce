// A native window of the platform. The windows here are off screen: the handle names the window and can be
// handed to anything that wants an owner window, but it is no operating-system object.
#pragma once

#include "CoreMinimal.h"

class SLATECORE_API FGenericWindow
{
public:
	virtual ~FGenericWindow() = default;
	// Distinct for every live window, never null.
	virtual void* GetOSWindowHandle() const;
};
