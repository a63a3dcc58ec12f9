// Small window helpers: restore, activate across threads, mouse-over test, leave tracking.
#pragma once
#include <windows.h>

bool RestoreMinimisedWindow(HWND window);
// Returns the previously active window, as SetActiveWindow does.
HWND ActivateWindowAcrossThreads(HWND window);
// True when the mouse lies strictly inside the control's screen rectangle (the border is outside).
bool IsMouseOverWindow(HWND control);
// Asks for WM_MOUSELEAVE once the mouse leaves the window. A mouse move handled after the mouse
// has already gone would otherwise never be followed by one under Wine (it tracks only a window
// the mouse is over), so the leave is posted at once then, as Windows itself does.
void TrackMouseLeave(HWND window);
