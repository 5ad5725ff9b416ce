#include "Widgets/SWindow.h"

void* FGenericWindow::GetOSWindowHandle() const { return const_cast<FGenericWindow*>(this); }

SWindow::SWindow() : NativeWindow(MakeShared<FGenericWindow>()) {}
