// Small window helpers: restore, activate across threads, mouse-over test.
#pragma once
#include <windows.h>

bool RestoreMinimisedWindow(HWND window);
// Returns the previously active window, as SetActiveWindow does.
HWND ActivateWindowAcrossThreads(HWND window);
// True when the mouse lies strictly inside the control's screen rectangle (the border is outside).
bool IsMouseOverWindow(HWND control);
