// A top-level window of the user interface, with the native window that shows it.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericWindow.h"

class SLATECORE_API SWindow
{
public:
	SWindow();
	virtual ~SWindow() = default;
	// Null until the window has been shown on the platform.
	TSharedPtr<FGenericWindow> GetNativeWindow() const { return NativeWindow; }
	void SetNativeWindow(TSharedPtr<FGenericWindow> InNativeWindow) { NativeWindow = MoveTemp(InNativeWindow); }

private:
	TSharedPtr<FGenericWindow> NativeWindow;
};
